// The host program with a web view: it ends promptly while a load waits on a server that never
// answers (by "quit" and by SIGTERM, well inside the load's 60 s time-out), and "page-navigate"
// makes the front web view navigate as its page would.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "support/LocalHttpServer.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

// Drives the gameshell program as a child process against a local HTTP server, which records each
// request in hits_. The tests wait for a recorded request before they act, so "quit", SIGTERM or
// "page-navigate" arrives when the load has really begun. mutex_ guards hits_ and release_, which
// the server's handlers share with the test, and cv_ signals changes to both.
class EventFeedWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    http_.server().Get("/never", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      hits_.push_back("/never");
      cv_.notify_all();
      // The wait gives up the mutex, so waitForRequest can read hits_ while this request is held
      // open.
      cv_.wait(lock, [this] { return release_; });
      res.set_content("too late", "text/plain");
    });
    for (const char* page : {"/start", "/second"}) {
      http_.server().Get(page, [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        // path excludes the query, so "/second?token=..." is recorded as "/second".
        hits_.push_back(req.path);
        cv_.notify_all();
        res.set_content("<html></html>", "text/html");
      });
    }
    ASSERT_GT(http_.start(), 0);
  }
  // The page's address comes from the running server, so call this after SetUp and before the host
  // starts.
  void writeMain(const std::string& firstPage) {
    writeFile(bundle_ / "src/main.lua",
              firstPage.empty()
                  ? "print('up')\n"
                  : "SystemUtil:lodeWebView('" + http_.url(firstPage) + "', 0, 0, 320, 480)\n");
  }
  void TearDown() override {
    {
      // The held "/never" request must be let go before stop(), or its handler would still be
      // waiting. The lock ends with this block, so the woken handler can take it at once.
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    cv_.notify_all();
    http_.stop();
  }

  // Starts gameshell (tracing to a file) with the events feed on a pipe.
  std::unique_ptr<testsupport::HostProcess> spawn() {
    testsupport::HostProcess::Options options;
    // The pipe is what "--events -" reads, which lets a test send lines while the host runs.
    options.feed = true;
    options.output = home_ / "out.txt";
    return std::make_unique<testsupport::HostProcess>(
        std::vector<std::string>{"--bundle", bundle_.path().string(), "--home",
                                 home_.path().string(), "--events", "-", "--trace"},
        options);
  }
  std::string output() { return testsupport::readFile(home_ / "out.txt"); }

  void waitForRequest(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::find(hits_.begin(), hits_.end(), path) != hits_.end();
    })) << path;
  }
  static void send(testsupport::HostProcess& host, const std::string& line) {
    ASSERT_TRUE(host.send(line));
  }

  // Declared first and so destroyed last: its handlers use the members below and must be finished
  // when TearDown ends.
  testsupport::LocalHttpServer http_;
  testsupport::TestBundle bundle_{"com.example.webhost"};
  TempDir home_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> hits_;
  bool release_ = false;
};

TEST_F(EventFeedWebViewTest, QuitEndsTheRunWhileALoadIsPending) {
  writeMain("/never");
  auto host = spawn();
  ASSERT_GT(host->pid(), 0);
  waitForRequest("/never");
  send(*host, "quit\n");
  EXPECT_EQ(host->waitExit(30), 0);  // the load alone would hold it for 60 s
}

TEST_F(EventFeedWebViewTest, SigtermEndsTheRunWhileALoadIsPending) {
  writeMain("/never");
  auto host = spawn();
  ASSERT_GT(host->pid(), 0);
  waitForRequest("/never");
  kill(host->pid(), SIGTERM);
  // A run ended by the signal reports 128 plus its number, 143 for SIGTERM; the trace line shows
  // it still went through the normal ending.
  EXPECT_EQ(host->waitExit(30), 128 + SIGTERM);
  EXPECT_NE(output().find("trace: will-terminate\n"), std::string::npos) << output();
}

TEST_F(EventFeedWebViewTest, PageNavigateLoadsInTheFrontWebView) {
  writeMain("/start");
  auto host = spawn();
  ASSERT_GT(host->pid(), 0);
  waitForRequest("/start");
  // The token is a marker: the server gets the full address, while the trace must mask the value
  // and keep "n=1".
  send(*host, "page-navigate " + http_.url("/second?token=CANARY7&n=1") + "\n");
  waitForRequest("/second");
  send(*host, "quit\n");
  // Wait for the exit before reading the file, so the trace is complete.
  EXPECT_EQ(host->waitExit(30), 0);
  std::string out = output();
  EXPECT_NE(out.find("trace: web-load " + http_.url("/start") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("trace: web-load " + http_.url("/second?token=…&n=1") + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("CANARY7"), std::string::npos);
}

TEST_F(EventFeedWebViewTest, PageNavigateWithoutAWebViewSaysSoAndChangesNothing) {
  writeMain("");
  TempDir events;
  writeFile(events / "events.txt",
            "page-navigate " + http_.url("/second?token=CANARY8") + "\nquit\n");
  auto r = testsupport::runGameshell({"--bundle", bundle_.path().string(), "--home",
                                      home_.path().string(), "--events",
                                      (events / "events.txt").string()});
  EXPECT_EQ(r.exitCode, 1);  // the line could not be played
  EXPECT_EQ(r.out, "up\n");
  EXPECT_EQ(testsupport::hostMessages(r.err), "gameshell: " + (events / "events.txt").string() +
                                                  ":1: page-navigate: no web view is shown\n");
  // The server is still running here, so hits_ is read under the lock.
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_TRUE(hits_.empty());
}

}  // namespace
