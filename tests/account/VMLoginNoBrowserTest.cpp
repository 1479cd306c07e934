// gameshell on the chromium engine where the browser cannot be run: the login page's load fails
// with an error that tells the player's operator which setting to change, and the run goes on to
// its normal end. In a process of its own, as the browser is started once per process.
#include <gtest/gtest.h>

#include <string>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

TEST(VMLoginNoBrowserTest, TheLoginPageFailsNamingTheSettingAndTheRunGoesOn) {
  testsupport::TestBundle bundle("com.example.nobrowser");
  testsupport::TempDir home;
  testsupport::writeFile(bundle / "src/main.lua",
                         "SDKUtil:openLogin()\nprint('login page asked for')\n");
  auto r = testsupport::runGameshell(
      {"--bundle", bundle.path().string(), "--home", home.path().string(), "--set",
       "webview.engine=chromium", "--set", "webview.chromiumPath=/nonexistent/chromium", "--set",
       // Never fetched: the load fails before it reaches the network.
       "login.pageURL=http://127.0.0.1:9/sdk2/index.html", "--set", "login.probeHost=probe.example",
       "--frames", "30", "--virtual-time"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("login page asked for"), std::string::npos) << r.out;
  size_t at = r.err.find("login page load failed");
  ASSERT_NE(at, std::string::npos) << r.err;
  std::string failed = r.err.substr(at, r.err.find('\n', at) - at);
  for (const char* part : {"webview.engine", "webview.chromiumPath", "/nonexistent/chromium"})
    EXPECT_NE(failed.find(part), std::string::npos) << failed;
}

}  // namespace
