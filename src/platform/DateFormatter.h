// NSDateFormatter for the numeric date formats the log lines use, in the device's time zone (the
// process's local zone: TZ, else the system's).
//
//   platform::NSDateFormatter f;
//   f.setLocale("zh_CN");
//   f.setDateFormat("yyyy/MM/dd HH:mm:ss:SSS");
//   std::string stamp = f.stringFromDate(platform::NSDate::date());  // 2026/03/02 09:05:03:007
//
// Pattern letters: y (yy: two digits; otherwise at least as many digits as letters), M, d, H
// (0-23), h (1-12), m, s (one letter: no padding, two: two digits), S (fraction of a second,
// truncated, one digit per letter). 'text' is literal, '' a quote; other characters stand as
// they are, and so do letters outside this set (no names of months or days are written).
#pragma once

#include <string>

#include "platform/WallClock.h"

namespace platform {

class NSDateFormatter {
 public:
  // Kept for the callers' sake; the numeric fields above read the same in every locale.
  void setLocale(std::string identifier) { locale_ = std::move(identifier); }
  const std::string& locale() const { return locale_; }
  void setDateFormat(std::string format) { format_ = std::move(format); }
  const std::string& dateFormat() const { return format_; }

  std::string stringFromDate(const NSDate& date) const;

 private:
  std::string locale_;
  std::string format_;
};

}  // namespace platform
