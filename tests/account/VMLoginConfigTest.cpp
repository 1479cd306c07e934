// The configuration record.
#include <gtest/gtest.h>

#include "account/VMLoginConfig.h"

namespace {

// Fills one record, then edits first the source string and then a copy of the record; "appstore"
// must survive both, which shows that a stored text belongs to its own record alone.
TEST(VMLoginConfigTest, NewRecordHoldsZeroNoAndAbsentTextsAndCopiesTexts) {
  VMLoginConfig config;
  EXPECT_EQ(config.loginAppID(), 0);
  EXPECT_FALSE(config.loginIsShowTourist() || config.loginIsIRM() || config.loginIsTestSdk());
  EXPECT_FALSE(config.TLKey() || config.loginMainChannel() || config.loginSecoChannel() ||
               config.loginRegCode());

  std::string channel = "appstore";
  config.setLoginMainChannel(channel);
  channel += "-changed";
  VMLoginConfig copy = config;
  copy.setLoginMainChannel("other");
  EXPECT_EQ(config.loginMainChannel(), "appstore");
}

}  // namespace
