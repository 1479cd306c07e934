// The wall clock: seconds since 1970-01-01 00:00:00 UTC, as [NSDate date] gives them. It is
// separate from the run loop's clock (which is monotonic, or virtual in tests) and tests can
// pin or move it.
//
//   double now = platform::WallClock::now();
//   platform::WallClock::set(1772442303.007);  // tests: the clock now stands still there
//   platform::WallClock::advance(2.5);          // ... and moves only when told
//   platform::WallClock::reset();               // back to the system's clock
#pragma once

#include <optional>

namespace platform {

class WallClock {
 public:
  static double now();
  // Pins the clock at `secondsSince1970`; it stays there until advance(), set() or reset().
  static void set(double secondsSince1970);
  // Moves a pinned clock (a running one is unaffected).
  static void advance(double seconds);
  static void reset();
  static bool pinned();
};

}  // namespace platform
