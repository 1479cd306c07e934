// The host's kit events: what their complaints show of what they were given.
#include "platform/kits/KitEvents.h"

#include <gtest/gtest.h>

#include <string>

#include "KitEventsTestSupport.h"

namespace {

class KitEventsTest : public PaymentKitsFixture {};

// A complaint shows at most 200 bytes of what it was given, never half a character.
TEST_F(KitEventsTest, ComplaintsEchoAtMostTwoHundredBytes) {
  struct Case {
    std::string given;
    std::string shown;
  } cases[] = {
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::string(1 << 20, 'x'), std::string(200, 'x') + "..."},
      {std::string(199, 'x') + "支付", std::string(199, 'x') + "..."},
      {std::string(198, 'x') + "支付", std::string(198, 'x') + "..."},
      {std::string(197, 'x') + "支付", std::string(197, 'x') + "支..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::echoed(c.given), c.shown) << c.given.size();
    EXPECT_EQ(platform::alipayResultEvent(c.given), "alipay-result: not a JSON object: " + c.shown);
  }
  EXPECT_EQ(platform::shareResultEvent(std::string(1 << 20, 'y')),
            "share-result: expected success, cancel or failure CODE TEXT: " +
                std::string(200, 'y') + "...");
}

}  // namespace
