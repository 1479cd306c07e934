// --screenshot with the headless engine: the login page loads and finishes, but nothing is shown,
// so the directory is made and stays empty.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/Simulator.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Runs the game shell against a started simulator, with a bundle whose script opens the login page
// and an events file that waits for that page to finish and then quits. The trace in the output
// proves that the page loaded, so an empty directory means that no view was shown, not that
// nothing ran.
TEST(WebViewScreenshotsTest, TheHeadlessEngineShowsNothingSoNothingIsWritten) {
  sim::Simulator simulator;
  ASSERT_TRUE(simulator.start()) << simulator.error();
  testsupport::TestBundle bundle(testsupport::demoInfo());
  TempDir home;
  testsupport::writeFile(bundle / "src/main.lua", "SDKUtil:openLogin()\n");
  testsupport::writeFile(bundle / "events.txt", "await web-finish /sdk2/index.html\nquit\n");
  std::vector<std::string> args = {"--bundle",
                                   bundle.path().string(),
                                   "--home",
                                   home.path().string(),
                                   "--events",
                                   (bundle / "events.txt").string(),
                                   "--trace",
                                   "--screenshot",
                                   (home / "shots").string(),
                                   "--seconds",
                                   "60"};
  for (const auto& a : simulator.setArguments()) args.push_back(a);
  auto r = testsupport::runGameshell(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without this line in the output, a page that never loaded would pass the checks below as well.
  EXPECT_NE(r.out.find("trace: web-finish "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("trace: screenshot"), std::string::npos) << r.out;
  // Asserted first because fs::is_empty throws on a path that does not exist.
  ASSERT_TRUE(fs::is_directory(home / "shots"));
  EXPECT_TRUE(fs::is_empty(home / "shots"));
}

}  // namespace
