// The main thread's run loop: main-queue tasks, timers (the display link is one), and a clock
// that tests can make virtual so that many frames run quickly and deterministically.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// Seconds on the machine's monotonic clock: for time-outs, never the run loop's virtual clock.
double steadySeconds();

class RunLoop {
 public:
  using TimerId = uint64_t;

  // The process's main run loop, bound to the thread that first asks for it (or
  // bindToCurrentThread).
  static RunLoop& main();

  // Queues a task; safe from any thread. Tasks run in posting order. Dropped once closed.
  void post(std::function<void()> task);
  // A timer firing after `delay` seconds, then every `interval` seconds when interval > 0.
  TimerId addTimer(double delay, double interval, std::function<void()> fn);
  void cancelTimer(TimerId id);
  void setTimerInterval(TimerId id, double interval);

  // Runs tasks and timers until stop() is called or the clock passes `until` (absolute clock time).
  void run(std::optional<double> until = std::nullopt);
  // Runs what is ready, waiting at most `maxWait` seconds of clock time for something to do.
  // Returns true when something ran.
  bool runOnce(double maxWait);
  // Runs until `done` holds, or the clock advanced `timeout` seconds; true when `done` held.
  bool runUntil(const std::function<bool()>& done, double timeout);
  void stop();
  bool stopped() const;
  // Stops the loop for good: drops every task and timer, and drops whatever is posted later
  // (the process is ending).
  void close();

  double now() const;
  // Virtual time: waiting jumps straight to the next timer instead of sleeping.
  void setVirtualClock(bool on);
  bool virtualClock() const;

  bool isMainThread() const;
  void bindToCurrentThread();
  // Drops every task and timer and clears the stop and closed flags (tests start from a clean
  // loop).
  void reset();

 private:
  RunLoop();
  struct Timer {
    double fire;
    double interval;
    std::function<void()> fn;
    uint64_t pass = 0;  // the runReady pass that last fired it
  };
  bool runReady();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::function<void()>> tasks_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  uint64_t pass_ = 0;  // main thread only
  bool stop_ = false;
  bool closed_ = false;
  bool virtual_ = false;
  double virtualNow_ = 0;
  double realStart_ = 0;
  std::thread::id thread_;
};

}  // namespace platform
