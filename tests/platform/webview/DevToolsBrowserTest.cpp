// The browser started for a host, run in a probe process: however the host ends (a normal exit,
// a crash, SIGKILL), the browser's whole process group goes with it.
#include "platform/webview/DevToolsBrowser.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace {

// Also: a host that died without cleaning up leaves its browser's profile folder, and the next
// host to start a browser removes it.
TEST(DevToolsBrowserTest, TheBrowserEndsWithItsHost) {
  testsupport::TempDir tmp;
  const char* oldTmp = getenv("TMPDIR");
  std::string savedTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  auto profiles = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
      n += entry.path().filename().string().rfind("gameshell-browser-", 0) == 0;
    return n;
  };
  std::filesystem::create_directory(tmp / "gameshell-browser-notours");  // no lock file: kept
  for (const char* how : {"exit", "abort", "kill", "exit"}) {
    SCOPED_TRACE(how);
    auto r = testsupport::runProcess(BROWSER_PROBE, {how});
    int pid = std::atoi(r.out.c_str());
    ASSERT_GT(pid, 1) << r.err;
    bool ended = false;
    // The whole group: the browser's helpers go with it.
    for (int i = 0; i < 1000 && !(ended = !platform::processGroupRunning(pid)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended);
    if (!ended) kill(-pid, SIGKILL);
    if (std::string(how) == "kill") {
      EXPECT_EQ(profiles(), 2);  // kill's (abort's went when kill's browser started), not ours
    }
  }
  EXPECT_EQ(profiles(), 1);
  EXPECT_TRUE(std::filesystem::exists(tmp / "gameshell-browser-notours"));
  if (oldTmp)
    setenv("TMPDIR", savedTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
