// NSDateFormatter for the numeric date formats the log lines use.
//
//   platform::NSDateFormatter f;
//   f.setLocale("zh_CN");
//   f.setDateFormat("yyyy/MM/dd HH:mm:ss:SSS");
//   f.setTimeZone("Asia/Shanghai");
//   std::string stamp = f.stringFromDate(platform::NSDate::date());  // 2026/03/02 09:05:03:007
//
// The zone: until setTimeZone is called, the process's local zone (TZ, else the system's). After
// it, the named zone of the time-zone database; an empty or unknown name means the machine's zone
// as that database finds it (UTC when there is no database).
//
// Pattern letters: y (yy: two digits; otherwise at least as many digits as letters), M, d, H
// (0-23), h (1-12), m, s (one letter: no padding, two: two digits), S (fraction of a second,
// truncated, one digit per letter). 'text' is literal, '' a quote; other characters stand as
// they are, and so do letters outside this set (no names of months or days are written).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/NSDate.h"

namespace date {
class time_zone;
}

namespace platform {

class NSDateFormatter {
 public:
  // Kept for the callers' sake; the numeric fields above read the same in every locale.
  void setLocale(std::string identifier) { locale_ = std::move(identifier); }
  const std::string& locale() const { return locale_; }
  void setDateFormat(std::string format);
  const std::string& dateFormat() const { return format_; }
  // The zone is looked up here, once per change of name, never per date.
  void setTimeZone(const std::string& name);
  const std::string& timeZone() const { return zoneName_; }

  std::string stringFromDate(const NSDate& date) const;
  // The system clock's time, exact to the microsecond (an NSDate's double is not).
  std::string stringFromDate(std::chrono::system_clock::time_point when) const;
  // stringFromDate(when) appended to `out`.
  void appendDate(std::string& out, std::chrono::system_clock::time_point when) const;

 private:
  // The format read once: a run of one pattern letter, or literal text.
  struct Piece {
    char letter = 0;  // 0: literal text
    size_t count = 0;
    std::string text;
  };
  struct Fields;
  // `micros`: whole microseconds since 1970, split here into the second and its fraction.
  void append(std::string& out, long long micros) const;
  Fields fieldsAt(long long seconds) const;

  std::string locale_;
  std::string format_;
  std::vector<Piece> pieces_;
  std::string zoneName_;
  bool zoneSet_ = false;
  const date::time_zone* zone_ = nullptr;  // null once set: UTC
};

}  // namespace platform
