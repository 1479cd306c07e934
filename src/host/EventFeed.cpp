// Lines from standard input come through a small bounded queue read by one thread, so a fast
// writer waits for the feed instead of growing memory; the feed plays a few lines per run-loop
// turn, so limits and signals are served between them.
#include "EventFeed.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/InputFile.h"
#include "platform/Json.h"
#include "platform/Reachability.h"
#include "platform/RunLoop.h"
#include "platform/Trace.h"
#include "platform/UIKit.h"
#include "platform/UITap.h"
#include "platform/UIWebView.h"
#include "platform/kits/KitEvents.h"
#include "platform/kits/KitThread.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/ShareKit.h"
#include "shell/AppController.h"
#include "shell/sdkutil/SDKUtilIOSImp.h"

namespace {

constexpr size_t kQueuedLines = 256;
constexpr size_t kLinesPerTurn = 32;
constexpr size_t kLongestLine = 1 << 20;
constexpr size_t kRecentTraceLines = 4096;
constexpr double kAwaitSeconds = 10;

// Decimal only ("1.5", "2e-1"): strtod alone would also take "0x10", "inf" and "nan".
bool parseSeconds(const std::string& s, double& out) {
  size_t i = 0, digits = 0;
  while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isdigit(static_cast<unsigned char>(s[i]));) ++i, ++digits;
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t start = i;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == start) return false;
  }
  if (i != s.size()) return false;
  out = std::strtod(s.c_str(), nullptr);
  return out >= 0 && out <= 1e9;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

void onBackground(EventFeed& feed, const std::string&) {
  feed.controller().applicationDidEnterBackground();
}
void onForeground(EventFeed& feed, const std::string&) {
  feed.controller().applicationWillEnterForeground();
  platform::UIApplication::sharedApplication().postWillEnterForeground();
}
void onResignActive(EventFeed& feed, const std::string&) {
  feed.controller().applicationWillResignActive();
}
void onBecomeActive(EventFeed& feed, const std::string&) {
  feed.controller().applicationDidBecomeActive();
}
void onMemoryWarning(EventFeed& feed, const std::string&) {
  feed.controller().applicationDidReceiveMemoryWarning();
  platform::UIApplication::sharedApplication().receiveMemoryWarning();
}

// A finger on the frontmost enabled control titled exactly the rest of the line.
void onTap(EventFeed& feed, const std::string& title) {
  if (!platform::tapControlTitled(title))
    feed.complain("tap: no enabled control titled " + platform::echoed(title));
}

void onStatusBarFrame(EventFeed&, const std::string&) {
  platform::UIApplication::sharedApplication().postStatusBarFrameChange();
}

// A platform kit reporting from the kits' thread; the message is exactly what follows "relay ".
// The feed waits for it, so relay and lifecycle lines keep their order.
void onRelay(EventFeed&, const std::string& message) {
  platform::runOnKitThread([copy = message] { SDKUtilIOSImp::sharedInstance().sendMessage(copy); });
}

// A vendor kit's report: the kits read it (KitEvents.h); the feed says what misfired.
template <std::string (*deliver)(const std::string&)>
void onKitReport(EventFeed& feed, const std::string& text) {
  std::string complaint = deliver(text);
  if (!complaint.empty()) feed.complain(complaint);
}

// Another app opens URL, naming itself as SOURCE when given. The application implements the
// entry point with the source application, so iOS calls that one. The URL is never echoed.
void onOpenURL(EventFeed& feed, const std::string& arg) {
  size_t sp = arg.find_first_of(" \t");
  std::string url = arg.substr(0, sp);
  std::optional<std::string> source;
  if (sp != std::string::npos) {
    size_t start = arg.find_first_not_of(" \t", sp);
    if (start != std::string::npos) source = arg.substr(start);
  }
  if (url.empty()) {
    feed.complain("open-url: no URL given");
    return;
  }
  platform::trace("incoming-url",
                  platform::traceURL(url) + (source ? " " + platform::traceField(*source) : ""));
  feed.controller().applicationOpenURL(url, source, platform::Value());
}

// A remote notification arrives while the game runs.
void onNotification(EventFeed& feed, const std::string& json) {
  auto userInfo = platform::parseJson(json);
  if (!userInfo || !userInfo->isDictionary()) {
    feed.complain("notification: not a JSON object");
    return;
  }
  feed.controller().applicationDidReceiveRemoteNotification(*userInfo);
}

// The system's answer to the push registration. The token is an identifier and never echoed.
void onDeviceToken(EventFeed& feed, const std::string& hex) {
  auto token = platform::bytesFromHex(hex);
  if (!token || token->empty()) {
    feed.complain("device-token: expected an even number of hexadecimal digits");
    return;
  }
  feed.controller().applicationDidRegisterForRemoteNotificationsWithDeviceToken(*token);
}

// Pauses the feed on the run loop's clock, so it works with virtual time too.
void onWait(EventFeed& feed, const std::string& arg) {
  double s = 0;
  if (!parseSeconds(arg, s)) {
    feed.complain("bad wait: " + platform::echoed(arg));
    return;
  }
  platform::RunLoop::main().addTimer(s, 0, feed.hold());
}

// What every reachability monitor reports from now on; the changed ones post their notices.
void onNetwork(EventFeed& feed, const std::string& arg) {
  platform::NetworkStatus status = platform::NotReachable;
  if (!platform::parseNetworkStatus(arg, status)) {
    feed.complain("bad network: " + platform::echoed(arg) + " (none, wifi or cellular)");
    return;
  }
  platform::setNetworkStatusForAll(status);
}

// As a script in the front web view's page setting location. The URL is never echoed: it may
// carry a token.
void onPageNavigate(EventFeed& feed, const std::string& url) {
  auto web = platform::frontWebView();
  if (!web) {
    feed.complain("page-navigate: no web view is shown");
    return;
  }
  web->navigateFromPage(url);
}

// "await KIND [TEXT]": holds the feed until such a trace line appears.
void onAwait(EventFeed& feed, const std::string& arg) {
  size_t sp = arg.find_first_of(" \t");
  std::string kind = arg.substr(0, sp);
  std::string text = sp == std::string::npos ? "" : arg.substr(arg.find_first_not_of(" \t", sp));
  if (kind.empty()) {
    feed.complain("await needs a trace kind");
    return;
  }
  feed.awaitTrace(kind, text);
}

void onQuit(EventFeed& feed, const std::string&) {
  feed.controller().applicationWillTerminate();
  platform::RunLoop::main().stop();
}

}  // namespace

const std::map<std::string, EventFeed::Event>& EventFeed::events() {
  static const std::map<std::string, Event> table = {
      {"background", {onBackground}},
      {"foreground", {onForeground}},
      {"resign-active", {onResignActive}},
      {"become-active", {onBecomeActive}},
      {"memory-warning", {onMemoryWarning}},
      {"relay", {onRelay, true}},
      // The payment kits' results are the rest of the line verbatim.
      {"alipay-result", {onKitReport<platform::alipayResultEvent>, true}},
      {"wechatpay-result", {onKitReport<platform::wechatpayResultEvent>, true}},
      {"share-result", {onKitReport<platform::shareResultEvent>}},
      {"open-url", {onOpenURL}},
      {"notification", {onNotification, true}},
      {"device-token", {onDeviceToken}},
      {"wait", {onWait}},
      {"network", {onNetwork}},
      {"page-navigate", {onPageNavigate}},
      {"tap", {onTap, true}},
      {"status-bar-frame", {onStatusBarFrame}},
      {"await", {onAwait}},
      {"quit", {onQuit}},
  };
  return table;
}

// Standard input, read by one thread into a bounded queue. The thread is joined by close().
struct EventFeed::Input {
  std::mutex mutex;
  std::condition_variable space;
  std::deque<Line> lines;
  bool closed = false;
  bool wakePosted = false;
  int stopPipe[2] = {-1, -1};
  std::thread reader;

  // Called by the reader; blocks while the queue is full. False once closed.
  bool push(Line line, const std::weak_ptr<bool>& feedAlive, EventFeed* feed) {
    std::unique_lock<std::mutex> lock(mutex);
    space.wait(lock, [&] { return closed || lines.size() < kQueuedLines; });
    if (closed) return false;
    lines.push_back(std::move(line));
    if (!wakePosted) {
      wakePosted = true;
      // Posted under the lock: close() takes it, so no post happens after close() returns.
      platform::RunLoop::main().post([feedAlive, feed] {
        if (auto alive = feedAlive.lock(); alive && *alive) feed->schedulePump();
      });
    }
    return true;
  }

  void read(const std::weak_ptr<bool>& feedAlive, EventFeed* feed) {
    Line partial{1, {}, false};
    char buf[4096];
    for (;;) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') {
          if (partial.text.size() < kLongestLine) {
            partial.text += buf[i];
          } else {
            // Played as a line that says so, in its place.
            partial.overlong = true;
            partial.text.clear();
            partial.text.shrink_to_fit();
          }
          continue;
        }
        size_t next = partial.number + 1;
        if (!push(std::move(partial), feedAlive, feed)) return;
        partial = Line{next, {}, false};
      }
    }
    if (!partial.text.empty() || partial.overlong) push(std::move(partial), feedAlive, feed);
  }

  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
    }
    space.notify_all();
    if (stopPipe[1] >= 0) {
      char c = 0;
      ssize_t ignored = write(stopPipe[1], &c, 1);
      (void)ignored;
    }
    if (reader.joinable()) reader.join();
    for (int& fd : stopPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
};

// Trace lines come from any thread. The observer keeps the recent ones; an await matches the
// first kept line that fits, or wakes the feed on the main run loop when one comes. A match uses
// up that line and the lines before it, so the next await looks only at what came after.
struct EventFeed::Awaiter {
  struct Line {
    std::string kind;
    std::string detail;
  };
  std::mutex mutex;
  bool closed = false;
  bool pending = false;
  uint64_t generation = 0;  // one per await, so an old await's timer leaves a newer one alone
  std::string kind;
  std::string text;
  std::deque<Line> recent;
  std::function<void()> resume;  // runs on the main thread

  bool matches(std::string_view k, std::string_view detail) const {
    return k == kind && detail.find(text) != std::string_view::npos;
  }

  void observe(std::string_view k, std::string_view detail) {
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return;
    if (pending && matches(k, detail)) {
      // The match and every line before it are used up.
      pending = false;
      recent.clear();
      // Posted under the lock, so never after close().
      platform::RunLoop::main().post(std::move(resume));
      resume = nullptr;
      return;
    }
    recent.push_back({std::string(k), std::string(detail)});
    if (recent.size() > kRecentTraceLines) recent.pop_front();
  }
};

EventFeed::EventFeed(AppController& controller)
    : controller_(controller), awaiter_(std::make_shared<Awaiter>()) {
  traceObserver_ = platform::addTraceObserver(
      [awaiter = awaiter_](std::string_view kind, std::string_view detail) {
        awaiter->observe(kind, detail);
      });
}

void EventFeed::awaitTrace(const std::string& kind, const std::string& text) {
  std::function<void()> resume = hold();
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(awaiter_->mutex);
    generation = ++awaiter_->generation;
    awaiter_->kind = kind;
    awaiter_->text = text;
    auto& recent = awaiter_->recent;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
      if (awaiter_->matches(it->kind, it->detail)) {
        recent.erase(recent.begin(), it + 1);
        resume();
        return;
      }
    }
    awaiter_->pending = true;
    awaiter_->resume = resume;
  }
  // The time-out is on the real clock: virtual time may race ahead of work on other threads.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(kAwaitSeconds));
  auto timer = std::make_shared<platform::RunLoop::TimerId>(0);
  std::weak_ptr<Awaiter> weak = awaiter_;
  std::string what = platform::echoed(kind + (text.empty() ? "" : " " + text));
  std::weak_ptr<bool> feedAlive = alive_;
  size_t line = current_;
  *timer = platform::RunLoop::main().addTimer(0.05, 0.05, [=, this] {
    auto awaiter = weak.lock();
    if (!awaiter) return;
    {
      std::lock_guard<std::mutex> lock(awaiter->mutex);
      bool mine = awaiter->pending && awaiter->generation == generation;
      if (mine && std::chrono::steady_clock::now() < deadline) return;
      if (mine) {
        awaiter->pending = false;
        awaiter->resume = nullptr;
        awaiter->recent.clear();
        if (auto alive = feedAlive.lock(); alive && *alive)
          complainAt(line, "await " + what + ": no such trace line within 10 s");
        platform::RunLoop::main().post(resume);
      }
    }
    platform::RunLoop::main().cancelTimer(*timer);
  });
}

EventFeed::~EventFeed() {
  close();
}

bool EventFeed::open(const std::string& source, std::string* error) {
  source_ = source;
  if (source == "-") {
    input_ = std::make_shared<Input>();
    if (pipe(input_->stopPipe) != 0) {
      if (error) *error = "cannot read standard input";
      input_.reset();
      return false;
    }
    std::weak_ptr<bool> alive = alive_;
    input_->reader = std::thread([input = input_.get(), alive, this] { input->read(alive, this); });
    return true;
  }
  std::string text;
  if (platform::readInputFile(source, text, error) != platform::InputFileStatus::ok) return false;
  size_t start = 0;
  for (size_t number = 1; start < text.size(); ++number) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines_.push_back({number, text.substr(start, nl - start), false});
    start = nl + 1;
  }
  schedulePump();
  return true;
}

void EventFeed::close() {
  *alive_ = false;
  if (traceObserver_) platform::removeTraceObserver(traceObserver_);
  traceObserver_ = 0;
  {
    std::lock_guard<std::mutex> lock(awaiter_->mutex);
    awaiter_->closed = true;
    awaiter_->resume = nullptr;
  }
  if (input_) input_->close();
}

std::function<void()> EventFeed::hold() {
  held_ = true;
  std::weak_ptr<bool> alive = alive_;
  return [alive, this] {
    if (auto a = alive.lock(); !a || !*a) return;
    held_ = false;
    schedulePump();
  };
}

void EventFeed::schedulePump() {
  if (pumpPosted_ || !*alive_) return;
  pumpPosted_ = true;
  std::weak_ptr<bool> alive = alive_;
  platform::RunLoop::main().post([alive, this] {
    if (auto a = alive.lock(); !a || !*a) return;
    pumpPosted_ = false;
    pump();
  });
}

void EventFeed::pump() {
  for (size_t played = 0; !held_ && *alive_; ++played) {
    if (lines_.empty() && input_) {
      std::lock_guard<std::mutex> lock(input_->mutex);
      input_->wakePosted = false;
      while (!input_->lines.empty() && lines_.size() < kLinesPerTurn) {
        lines_.push_back(std::move(input_->lines.front()));
        input_->lines.pop_front();
      }
      input_->space.notify_all();
    }
    if (lines_.empty()) return;
    if (played == kLinesPerTurn) {
      // Let timers, limits and signals in before the next lines.
      schedulePump();
      return;
    }
    Line line = std::move(lines_.front());
    lines_.pop_front();
    current_ = line.number;
    if (line.overlong) {
      complain("events line longer than " + std::to_string(kLongestLine) + " bytes skipped");
      continue;
    }
    handle(std::move(line.text));
  }
}

void EventFeed::complain(const std::string& text) {
  complainAt(current_, text);
}

void EventFeed::complainAt(size_t line, const std::string& text) {
  ++failures_;
  std::string out = "gameshell: " + source_ + ":" + std::to_string(line) + ": " + text + "\n";
  fwrite(out.data(), 1, out.size(), stderr);
}

void EventFeed::handle(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] == '#') return;
  size_t sp = line.find_first_of(" \t", start);
  std::string name = trimmed(line.substr(start, sp == std::string::npos ? sp : sp - start));
  std::string argument = sp == std::string::npos ? "" : line.substr(sp + 1);
  auto it = events().find(name);
  if (it == events().end()) {
    complain("unknown event: " + platform::echoed(name));
    return;
  }
  if (!it->second.verbatim) {
    argument = trimmed(argument);
    argument.erase(0, argument.find_first_not_of(" \t"));
  }
  it->second.run(*this, argument);
}
