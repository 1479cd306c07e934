// The run loop sleeps on a condition variable until the next timer or a posted task, so an idle
// program costs no CPU between frames.
#include "platform/RunLoop.h"

#include <chrono>
#include <limits>

namespace platform {

namespace {
// Longest single sleep: a far deadline is reached by sleeping again, so a huge or NaN wait never
// overflows the clock's conversion into a busy spin.
constexpr double kLongestWait = 3600;

double saturatedWait(double seconds) {
  return seconds <= kLongestWait ? seconds : kLongestWait;
}

}  // namespace

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

RunLoop::RunLoop() : realStart_(steadySeconds()), thread_(std::this_thread::get_id()) {}

RunLoop& RunLoop::main() {
  static RunLoop loop;
  return loop;
}

void RunLoop::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;  // the task goes when this returns, outside the lock
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

RunLoop::TimerId RunLoop::addTimer(double delay, double interval, std::function<void()> fn) {
  TimerId id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return 0;
    id = nextTimer_++;
    double base = virtual_ ? virtualNow_ : steadySeconds() - realStart_;
    timers_[id] = Timer{base + (delay > 0 ? delay : 0), interval, std::move(fn), 0};
  }
  cv_.notify_one();
  return id;
}

void RunLoop::cancelTimer(TimerId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  timers_.erase(id);
}

void RunLoop::setTimerInterval(TimerId id, double interval) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second.interval = interval;
}

double RunLoop::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return virtual_ ? virtualNow_ : steadySeconds() - realStart_;
}

void RunLoop::setVirtualClock(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  double current = virtual_ ? virtualNow_ : steadySeconds() - realStart_;
  virtual_ = on;
  if (on) {
    virtualNow_ = current;
  } else {
    realStart_ = steadySeconds() - current;
  }
}

bool RunLoop::virtualClock() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return virtual_;
}

bool RunLoop::isMainThread() const {
  return std::this_thread::get_id() == thread_;
}
void RunLoop::bindToCurrentThread() {
  thread_ = std::this_thread::get_id();
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
}

bool RunLoop::stopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stop_;
}

void RunLoop::close() {
  std::vector<std::function<void()>> tasks;
  std::map<TimerId, Timer> timers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    stop_ = true;
    tasks.swap(tasks_);
    timers.swap(timers_);
  }
  cv_.notify_all();
  // Destroyed here, outside the lock: a task's captures may post on their way out.
}

void RunLoop::reset() {
  std::vector<std::function<void()>> tasks;
  std::map<TimerId, Timer> timers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks.swap(tasks_);
    timers.swap(timers_);
    stop_ = false;
    closed_ = false;
  }
}

bool RunLoop::runReady() {
  bool ran = false;
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) {
    t();
    ran = true;
  }
  // Timers due now, earliest first; each fires at most once per pass, so even a timer whose
  // interval rounds to nothing lets the loop go back to its tasks.
  uint64_t pass = ++pass_;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
      double t = virtual_ ? virtualNow_ : steadySeconds() - realStart_;
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.fire <= t && it->second.pass != pass &&
            (due == timers_.end() || it->second.fire < due->second.fire))
          due = it;
      }
      if (due == timers_.end()) break;
      fn = due->second.fn;
      due->second.pass = pass;
      if (due->second.interval > 0) {
        double next = due->second.fire + due->second.interval;
        // A loop that fell behind (a slow frame) skips the missed fires instead of bursting.
        due->second.fire = next > t ? next : t + due->second.interval;
      } else {
        timers_.erase(due);
      }
    }
    fn();
    ran = true;
  }
  return ran;
}

bool RunLoop::runOnce(double maxWait) {
  if (runReady()) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_ || !tasks_.empty()) return false;
  double t = virtual_ ? virtualNow_ : steadySeconds() - realStart_;
  double next = std::numeric_limits<double>::infinity();
  for (const auto& [id, timer] : timers_) next = std::min(next, timer.fire);
  double wait = saturatedWait(std::min(maxWait, next - t));
  if (wait > 0) {
    if (virtual_) {
      // Virtual time only moves when the loop would otherwise sleep; a short real wait first
      // lets work from other threads (I/O completions) land before time jumps ahead.
      cv_.wait_for(lock, std::chrono::milliseconds(1), [&] { return stop_ || !tasks_.empty(); });
      if (stop_ || !tasks_.empty()) {
        lock.unlock();
        return runReady();
      }
      if (next - t <= maxWait) {
        virtualNow_ = next;
      } else {
        virtualNow_ = t + wait;
      }
    } else {
      cv_.wait_for(lock, std::chrono::duration<double>(wait),
                   [&] { return stop_ || !tasks_.empty(); });
    }
  } else if (virtual_ && next > t) {
    virtualNow_ = next;
  }
  lock.unlock();
  return runReady();
}

void RunLoop::run(std::optional<double> until) {
  for (;;) {
    if (stopped()) return;
    double t = now();
    if (until && t >= *until) return;
    double maxWait = until ? *until - t : 3600;
    runOnce(maxWait);
  }
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeout) {
  double deadline = now() + timeout;
  while (!done()) {
    if (stopped()) return done();
    double t = now();
    if (t >= deadline) return done();
    runOnce(std::min(0.05, deadline - t));
  }
  return true;
}

}  // namespace platform
