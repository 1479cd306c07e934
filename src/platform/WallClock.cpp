// A pinned time is kept behind a mutex: the payment log reads the clock on its own queue.
#include "platform/WallClock.h"

#include <chrono>
#include <mutex>

namespace platform {

namespace {
std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}
std::optional<double>& pinnedTime() {
  static std::optional<double> t;
  return t;
}
}  // namespace

double WallClock::now() {
  {
    std::lock_guard lock(clockMutex());
    if (pinnedTime()) return *pinnedTime();
  }
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

void WallClock::set(double secondsSince1970) {
  std::lock_guard lock(clockMutex());
  pinnedTime() = secondsSince1970;
}

void WallClock::advance(double seconds) {
  std::lock_guard lock(clockMutex());
  if (pinnedTime()) *pinnedTime() += seconds;
}

void WallClock::reset() {
  std::lock_guard lock(clockMutex());
  pinnedTime().reset();
}

bool WallClock::pinned() {
  std::lock_guard lock(clockMutex());
  return pinnedTime().has_value();
}

}  // namespace platform
