// The kit events through the gameshell binary: with nothing waiting, each says so once on
// standard error with its line, the run goes on, and it ends as a failed run.
#include <gtest/gtest.h>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

using testsupport::runGameshell;
using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

TEST(EventFeedKitsTest, KitResultsWithNothingWaitingSayOneLineEach) {
  TestBundle bundle;
  TempDir home;
  writeFile(bundle / "src/main.lua", "");
  writeFile(bundle / "events.txt",
            "alipay-result {\"resultStatus\":\"9000\"}\nalipay-result nope\n"
            "wechatpay-result  支付被取消 \nquit\n");
  auto r = runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(),
                         "--virtual-time", "--events", (bundle / "events.txt").string()});
  ASSERT_EQ(r.exitCode, 1) << r.err;
  std::string at = "gameshell: " + (bundle / "events.txt").string() + ":";
  EXPECT_EQ(testsupport::hostMessages(r.err),
            at + "1: alipay-result: no Alipay order is waiting for a result\n" + at +
                "2: alipay-result: not a JSON object: nope\n" + at +
                "3: wechatpay-result: no WeChat-pay payment is waiting for a result\n");
}
