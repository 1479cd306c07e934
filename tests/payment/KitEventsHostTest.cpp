// The kit events through the gameshell binary: with nothing waiting, each says so once on
// standard error and the run goes on.
#include <gtest/gtest.h>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

using testsupport::runGameshell;
using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

TEST(KitEventsHostTest, KitResultsWithNothingWaitingSayOneLineEach) {
  TestBundle bundle;
  TempDir home;
  writeFile(bundle / "src/main.lua", "");
  writeFile(bundle / "events.txt",
            "alipay-result {\"resultStatus\":\"9000\"}\nalipay-result nope\n"
            "wechatpay-result  支付被取消 \nquit\n");
  auto r = runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(),
                         "--virtual-time", "--events", (bundle / "events.txt").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::hostMessages(r.err),
            "gameshell: alipay-result: no Alipay order is waiting for a result\n"
            "gameshell: alipay-result: not a JSON object: nope\n"
            "gameshell: wechatpay-result: no WeChat-pay payment is waiting for a result\n");
}
