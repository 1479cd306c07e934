// The host's UIKit events through the gameshell binary: a tap with nothing to tap says so once,
// with its line and the title as written, and fails the run; the lifecycle notices run without
// complaint.
#include <gtest/gtest.h>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

using testsupport::runGameshell;
using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

TEST(EventFeedTapTest, ATapWithoutAControlSaysSoOnceAndTheNoticesRun) {
  TestBundle bundle;
  TempDir home;
  writeFile(bundle / "src/main.lua", "");
  writeFile(bundle / "events.txt",
            "tap 关闭  x\nstatus-bar-frame\nmemory-warning\nforeground\nquit\n");
  auto r = runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(),
                         "--virtual-time", "--events", (bundle / "events.txt").string()});
  ASSERT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(testsupport::hostMessages(r.err), "gameshell: " + (bundle / "events.txt").string() +
                                                  ":1: tap: no enabled control titled 关闭  x\n");
}
