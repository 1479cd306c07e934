// A fixture for wall clock tests: the device's time zone is UTC+8 (China Standard Time, as TZ
// says it), and the clock runs again after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/WallClock.h"

class WallClockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz) savedTZ_ = tz;
    hadTZ_ = tz != nullptr;
    setenv("TZ", "CST-8", 1);  // China Standard Time, without needing tzdata
    tzset();
  }
  void TearDown() override {
    platform::WallClock::reset();
    if (hadTZ_) {
      setenv("TZ", savedTZ_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string savedTZ_;
  bool hadTZ_ = false;
};

inline constexpr double k20260302T010503Z = 1772413503;  // 09:05:03 in UTC+8
