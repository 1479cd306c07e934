// The format is read into pieces once, at setDateFormat, and a date is split into whole
// microseconds first, so 03.007 does not print as 03.006 through binary rounding.
#include "platform/NSDateFormatter.h"

#include <date/tz.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>

namespace platform {

// Calendar fields of one second in the formatter's zone, handed from fieldsAt to append. Months
// and days count from 1, hours run 0 to 23.
struct NSDateFormatter::Fields {
  long long year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

namespace {

// No temporary string: this runs for every field of every log line.
void appendNumber(std::string& out, long long value, size_t minDigits) {
  // Filled lowest digit first and copied out backwards; a 64-bit value needs at most 20 digits.
  char digits[24];
  size_t n = 0;
  // Negating in unsigned arithmetic stays defined for the smallest long long, where -value would
  // overflow.
  unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                   : static_cast<unsigned long long>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  // The sign is not counted in minDigits: -5 with 4 gives "-0005".
  if (value < 0) out.push_back('-');
  if (n < minDigits) out.append(minDigits - n, '0');
  while (n > 0) out.push_back(digits[--n]);
}

bool isPatternLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The zone a date is written in: the named one, else the machine's, else none (UTC).
const date::time_zone* zoneNamed(const std::string& name) {
  if (!name.empty()) {
    // locate_zone throws for a name it doesn't know; swallowing that leads on to the machine's
    // zone below.
    try {
      return date::locate_zone(name);
    } catch (const std::exception&) {
    }
  }
  try {
    return date::current_zone();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

void NSDateFormatter::setDateFormat(std::string format) {
  format_ = std::move(format);
  pieces_.clear();
  auto literal = [this](char c) {
    // Neighbouring literal characters share one piece, quoted or not; a new one starts only at the
    // beginning or after a letter run. "h 'o''clock'" becomes the run h and the single text "
    // o'clock".
    if (pieces_.empty() || pieces_.back().letter != 0) pieces_.push_back({});
    pieces_.back().text.push_back(c);
  };
  const std::string& f = format_;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      if (i + 1 < f.size() && f[i + 1] == '\'') {
        literal('\'');
        i += 2;
        continue;
      }
      size_t end = i + 1;
      while (end < f.size()) {
        if (f[end] == '\'' && end + 1 < f.size() && f[end + 1] == '\'') {
          literal('\'');
          end += 2;
        } else if (f[end] == '\'') {
          break;
        } else {
          literal(f[end++]);
        }
      }
      // With no closing quote the rest of the format has been taken as text, and i lands past the
      // end, which ends the loop.
      i = end + 1;
      continue;
    }
    if (!isPatternLetter(c)) {
      literal(c);
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    pieces_.push_back({c, n, {}});
    i += n;
  }
}

void NSDateFormatter::setTimeZone(const std::string& name) {
  // zoneSet_ is tested too because zoneName_ starts out empty: a first call with "" must still
  // look up the machine's zone.
  if (zoneSet_ && name == zoneName_) return;
  zoneName_ = name;
  zone_ = zoneNamed(name);
  zoneSet_ = true;
}

NSDateFormatter::Fields NSDateFormatter::fieldsAt(long long seconds) const {
  Fields out;
  if (!zoneSet_) {
    std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&whole, &tm);
    return {tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  date::sys_seconds utc{std::chrono::seconds(seconds)};
  // Starts as the UTC count, which stands when zone_ is null or the conversion throws.
  date::local_seconds local{utc.time_since_epoch()};
  if (zone_) {
    try {
      local = zone_->to_local(utc);
    } catch (const std::exception&) {
    }
  }
  // Rounds down even before 1970, so the time of day is never negative: second -1 gives 1969-12-31
  // and 23:59:59.
  auto day = date::floor<date::days>(local);
  date::year_month_day ymd{day};
  date::hh_mm_ss<std::chrono::seconds> t{local - day};
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  out.hour = static_cast<int>(t.hours().count());
  out.minute = static_cast<int>(t.minutes().count());
  out.second = static_cast<int>(t.seconds().count());
  return out;
}

void NSDateFormatter::append(std::string& out, long long micros) const {
  long long seconds = micros / 1000000;
  long long fraction = micros % 1000000;
  // Division truncates toward zero, so a moment before 1970 borrows a second: -1 microsecond
  // becomes second -1 with fraction 999999.
  if (fraction < 0) {
    fraction += 1000000;
    --seconds;
  }
  Fields tm = fieldsAt(seconds);
  for (const Piece& p : pieces_) {
    size_t n = p.count;
    // Padding stops at two digits however long the run: 7 prints as "7" for d, and as "07" for
    // both dd and ddd.
    size_t upTo2 = n > 2 ? 2 : n;
    switch (p.letter) {
      case 0:
        out += p.text;
        break;
      case 'y':
        appendNumber(out, n == 2 ? tm.year % 100 : tm.year, n);
        break;
      case 'M':
        appendNumber(out, tm.month, upTo2);
        break;
      case 'd':
        appendNumber(out, tm.day, upTo2);
        break;
      case 'H':
        appendNumber(out, tm.hour, upTo2);
        break;
      case 'h':
        // Hours 0 and 12 both print as 12, and 13 prints as 1.
        appendNumber(out, tm.hour % 12 == 0 ? 12 : tm.hour % 12, upTo2);
        break;
      case 'm':
        appendNumber(out, tm.minute, upTo2);
        break;
      case 's':
        appendNumber(out, tm.second, upTo2);
        break;
      case 'S': {
        // All six digits are written with leading zeros and then cut from the right: 7000
        // microseconds is "007000", so SSS gives "007".
        char six[6];
        long long f = fraction;
        for (int k = 5; k >= 0; --k, f /= 10) six[k] = static_cast<char>('0' + f % 10);
        out.append(six, n <= 6 ? n : 6);
        if (n > 6) out.append(n - 6, '0');
        break;
      }
      default:
        out.append(n, p.letter);
        break;
    }
  }
}

std::string NSDateFormatter::stringFromDate(const NSDate& date) const {
  double t = date.timeIntervalSince1970();
  if (!std::isfinite(t) || std::fabs(t) > 1e15) t = 0;  // far outside any calendar we print
  std::string out;
  // Rounds to nearest because the product can fall just below the intended whole number; a plain
  // cast would then lose a microsecond, and SSS could show 006 for 007.
  append(out, std::llround(t * 1e6));
  return out;
}

std::string NSDateFormatter::stringFromDate(std::chrono::system_clock::time_point when) const {
  std::string out;
  appendDate(out, when);
  return out;
}

void NSDateFormatter::appendDate(std::string& out,
                                 std::chrono::system_clock::time_point when) const {
  // floor, unlike duration_cast, also goes to the earlier microsecond before 1970, in step with
  // the split in append.
  append(out, std::chrono::floor<std::chrono::microseconds>(when).time_since_epoch().count());
}

}  // namespace platform
