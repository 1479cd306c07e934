// JSON reading and writing: numbers survive a round trip exactly, as a page's values must when
// they are written back into a script.
#include <gtest/gtest.h>

#include <string>

#include "platform/Json.h"

namespace {

TEST(JsonTest, NumbersRoundTripExactly) {
  const char* cases[] = {
      "9999929999999999999999999999999999999999999992",  // beyond 64 bits: read as a real
      "0.1",
      "1e308",
      "2.2250738585072014e-308",
      "18446744073709551615",
      "-9223372036854775808",
      "123456789012345678901234567890.5",
      "0e300",
      "-0",
      "0.0000000000000000000000000000000000000000000000000000000000000000000001e-400",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto first = platform::parseJson(std::string("[") + text + "]");
    ASSERT_TRUE(first);
    auto again = platform::parseJson(platform::writeJson(*first));
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == *first) << platform::writeJson(*first);
  }
}

// As infinities they could not be written back.
TEST(JsonTest, NumbersBeyondADoublesRangeAreRefused) {
  for (const char* text : {"1e309", "-99999299999999949e299", "{\"a\": [1, 2e400]}"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(platform::parseJson(text, &error));
    EXPECT_NE(error.find("too big"), std::string::npos) << error;
  }
}

TEST(JsonTest, BadTextIsRefusedWithTheReadersError) {
  std::string error;
  EXPECT_FALSE(platform::parseJson("{\"a\":", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::parseJson(std::string(100000, '[')));
}

}  // namespace
