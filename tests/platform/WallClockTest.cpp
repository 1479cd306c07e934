// The wall clock can be pinned and moved by tests.
#include "platform/WallClock.h"

#include <gtest/gtest.h>

#include "WallClockTestSupport.h"
#include "platform/NSDate.h"

using namespace platform;

namespace {

class WallClockTest : public WallClockFixture {};

}  // namespace

TEST_F(WallClockTest, PinnedClockMovesOnlyWhenTold) {
  double before = NSDate::date().timeIntervalSince1970();
  EXPECT_GT(before, 1.7e9);
  EXPECT_FALSE(WallClock::pinned());

  WallClock::set(k20260302T010503Z);
  EXPECT_TRUE(WallClock::pinned());
  EXPECT_EQ(NSDate::date().timeIntervalSince1970(), k20260302T010503Z);
  WallClock::advance(2.5);
  EXPECT_EQ(WallClock::now(), k20260302T010503Z + 2.5);

  WallClock::reset();
  WallClock::advance(1e6);  // a running clock is not moved
  EXPECT_GE(WallClock::now(), before);
  // The bound is below the 1e6 s step, so a step that did take effect would fail here.
  EXPECT_LT(WallClock::now(), before + 1e5);
}
