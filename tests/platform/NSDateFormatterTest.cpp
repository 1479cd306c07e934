// Dates print in the device's time zone, or a named one, with the log's numeric patterns.
#include "platform/NSDateFormatter.h"

#include <gtest/gtest.h>

#include <chrono>

#include "WallClockTestSupport.h"
#include "platform/NSDate.h"

using namespace platform;

namespace {

class NSDateFormatterTest : public WallClockFixture {};

}  // namespace

TEST_F(NSDateFormatterTest, FormatsInTheDeviceTimeZone) {
  NSDateFormatter f;
  f.setLocale("zh_CN");
  struct Case {
    double time;
    const char* format;
    const char* expected;
  } cases[] = {
      {k20260302T010503Z + 0.007, "yyyy/MM/dd HH:mm:ss:SSS", "2026/03/02 09:05:03:007"},
      {k20260302T010503Z + 0.9999, "yyyy/MM/dd HH:mm:ss:SSS", "2026/03/02 09:05:03:999"},
      {k20260302T010503Z, "yyyy-MM-dd HH:mm:ss", "2026-03-02 09:05:03"},
      {k20260302T010503Z + 0.5, "yy M d h:m:s S SSSSSSSS", "26 3 2 9:5:3 5 50000000"},
      {k20260302T010503Z + 5 * 3600, "h 'o''clock' '' HH", "2 o'clock ' 14"},
      {k20260302T010503Z, "yyyy年MM月 EEE", "2026年03月 EEE"},  // names are not written
      {-0.25, "yyyy-MM-dd HH:mm:ss.SSS", "1970-01-01 07:59:59.750"},
  };
  for (const Case& c : cases) {
    f.setDateFormat(c.format);
    EXPECT_EQ(f.stringFromDate(NSDate::dateWithTimeIntervalSince1970(c.time)), c.expected)
        << c.format;
  }

  WallClock::set(k20260302T010503Z + 0.007);
  f.setDateFormat("yyyy/MM/dd HH:mm:ss:SSS");
  EXPECT_EQ(f.stringFromDate(NSDate::date()), "2026/03/02 09:05:03:007");
}

// A named zone wins over the process's (TZ says UTC+8 here), daylight-saving time included; the
// system clock's time keeps its microseconds.
TEST_F(NSDateFormatterTest, FormatsInANamedTimeZone) {
  NSDateFormatter f;
  f.setDateFormat("yyyy/MM/dd HH:mm:ss:SSS");
  f.setTimeZone("America/New_York");
  EXPECT_EQ(f.timeZone(), "America/New_York");
  EXPECT_EQ(f.stringFromDate(NSDate::dateWithTimeIntervalSince1970(k20260302T010503Z + 0.007)),
            "2026/03/01 20:05:03:007");
  using namespace std::chrono;
  auto july = sys_days{} + days(20636) + hours(12) + microseconds(999999);  // 2026-07-02 12:00Z
  EXPECT_EQ(f.stringFromDate(july), "2026/07/02 08:00:00:999");
  f.setTimeZone("Asia/Shanghai");
  EXPECT_EQ(f.stringFromDate(july), "2026/07/02 20:00:00:999");
}
