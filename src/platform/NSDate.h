// A moment on the wall clock, as [NSDate date] gives it.
//
//   int64_t now = static_cast<int64_t>(platform::NSDate::date().timeIntervalSince1970());
#pragma once

#include "platform/WallClock.h"

namespace platform {

class NSDate {
 public:
  static NSDate date() { return NSDate(WallClock::now()); }
  static NSDate dateWithTimeIntervalSince1970(double seconds) { return NSDate(seconds); }
  double timeIntervalSince1970() const { return seconds_; }
  bool operator==(const NSDate&) const = default;

 private:
  explicit NSDate(double seconds) : seconds_(seconds) {}
  double seconds_;
};

}  // namespace platform
