// The Alipay post-back's decoding.
#include <gtest/gtest.h>

#include "sim/Simulator.h"
#include "sim/Text.h"

namespace {

TEST(SimulatorAlipayPostBackTest, Decoding) {
  struct Case {
    std::string body;
    bool ok;
    const char* status;
    const char* memo;
    const char* result;
  } cases[] = {
      {"resultCode=" + sim::base64Encode("resultStatus={9000};memo={};result={abc}"), true, "9000",
       "", "abc"},
      {"resultCode=" + sim::base64Encode("resultStatus={4000};memo={m};result={a};b}"), true,
       "4000", "m", "a};b"},
      {"resultCode=" + sim::base64Encode("resultStatus={9000};memo={}"), false, "", "", ""},
      {"resultCode=" + sim::base64Encode("resultStatus=9000;memo={};result={}"), false, "", "", ""},
      {sim::base64Encode("resultStatus={9000};memo={};result={abc}"), false, "", "", ""},
      {"resultCode=not base64!", false, "", "", ""},
      {"resultCode=", false, "", "", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto back = sim::decodeAlipayPostBack(c.body);
    ASSERT_EQ(back.has_value(), c.ok);
    if (!back) continue;
    EXPECT_EQ(back->resultStatus, c.status);
    EXPECT_EQ(back->memo, c.memo);
    EXPECT_EQ(back->result, c.result);
  }
}

}  // namespace
