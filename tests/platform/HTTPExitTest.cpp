// The host program ends promptly while a web-view load waits on a server that never answers:
// by "quit" from the events feed and by SIGTERM, well inside the load's 60 s time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Plist.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

class HTTPExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    http_.server().Get("/never", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      arrived_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return release_; });
      res.set_content("too late", "text/plain");
    });
    ASSERT_GT(http_.start(), 0);
    platform::Value info = platform::Value::Dictionary{};
    info.set("CFBundleIdentifier", "com.example.exit");
    ASSERT_TRUE(platform::writePlistFile(bundle_ / "Info.plist", info));
    writeFile(bundle_ / "src/main.lua",
              "SystemUtil:lodeWebView('" + http_.url("/never") + "', 0, 0, 320, 480)\n");
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    cv_.notify_all();
    http_.stop();
  }

  // Starts gameshell with the events feed on a pipe; returns its pid and the pipe's write end.
  pid_t spawn(int* feed) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::string bin = testsupport::gameshellBinary();
    std::string bundle = bundle_.path().string(), home = home_.path().string();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[0], 0);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      close(fds[0]);
      close(fds[1]);
      execl(bin.c_str(), bin.c_str(), "--bundle", bundle.c_str(), "--home", home.c_str(),
            "--events", "-", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    *feed = fds[1];
    return pid;
  }

  void waitForTheLoad() {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(60), [this] { return arrived_; }));
  }

  // The exit status, or -1 when the process is still running after `seconds` (then killed).
  static int waitExit(pid_t pid, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  testsupport::LocalHttpServer http_;
  TempDir bundle_, home_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool arrived_ = false;
  bool release_ = false;
};

TEST_F(HTTPExitTest, QuitEndsTheRunWhileALoadIsPending) {
  int feed = -1;
  pid_t pid = spawn(&feed);
  ASSERT_GT(pid, 0);
  waitForTheLoad();
  ASSERT_EQ(write(feed, "quit\n", 5), 5);
  EXPECT_EQ(waitExit(pid, 30), 0);  // the load alone would hold it for 60 s
  close(feed);
}

TEST_F(HTTPExitTest, SigtermEndsTheRunWhileALoadIsPending) {
  int feed = -1;
  pid_t pid = spawn(&feed);
  ASSERT_GT(pid, 0);
  waitForTheLoad();
  kill(pid, SIGTERM);
  EXPECT_EQ(waitExit(pid, 30), 0);
  close(feed);
}

}  // namespace
