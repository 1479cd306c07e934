// The date is split into whole microseconds first, so 03.007 does not print as 03.006 through
// binary rounding.
#include "platform/DateFormatter.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace platform {

namespace {

// The sign is written first and does not count towards minDigits: -5 with two digits gives -05. A
// number longer than minDigits is never cut.
void appendNumber(std::string& out, long long value, size_t minDigits) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out.push_back('-');
  if (digits.size() < minDigits) out.append(minDigits - digits.size(), '0');
  out += digits;
}

// ASCII letters only, so the bytes of UTF-8 text in a pattern are copied through as literals.
bool isPatternLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string NSDateFormatter::stringFromDate(const NSDate& date) const {
  double t = date.timeIntervalSince1970();
  if (!std::isfinite(t) || std::fabs(t) > 1e15) t = 0;  // far outside any calendar we print
  long long micros = std::llround(t * 1e6);
  long long seconds = micros / 1000000;
  long long fraction = micros % 1000000;
  // Division truncates towards zero, so a time before 1970 leaves a negative remainder. For -0.25
  // s, seconds is 0 and fraction -250000; borrowing one second gives -1 and 750000, the same
  // instant.
  if (fraction < 0) {
    fraction += 1000000;
    --seconds;
  }
  std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&whole, &tm);

  std::string out;
  const std::string& f = format_;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      // Two quotes outside a quoted run are one literal quote and open nothing. Inside a run the
      // loop below treats a pair the same way, so 'o''clock' prints o'clock.
      if (i + 1 < f.size() && f[i + 1] == '\'') {
        out.push_back('\'');
        i += 2;
        continue;
      }
      size_t end = i + 1;
      while (end < f.size()) {
        if (f[end] == '\'' && end + 1 < f.size() && f[end + 1] == '\'') {
          out.push_back('\'');
          end += 2;
        } else if (f[end] == '\'') {
          break;
        } else {
          out.push_back(f[end++]);
        }
      }
      // Steps over the closing quote. When the quote is never closed, end is f.size() and i passes
      // the end, which stops the outer loop.
      i = end + 1;
      continue;
    }
    if (!isPatternLetter(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    switch (c) {
      case 'y':
        if (n == 2) {
          appendNumber(out, (tm.tm_year + 1900) % 100, 2);
        } else {
          appendNumber(out, tm.tm_year + 1900, n);
        }
        break;
      case 'M':
        // Widths above two are cut to two, so MMM prints 03 and not a month's name. The day and
        // time fields below follow the same rule.
        appendNumber(out, tm.tm_mon + 1, n > 2 ? 2 : n);
        break;
      case 'd':
        appendNumber(out, tm.tm_mday, n > 2 ? 2 : n);
        break;
      case 'H':
        appendNumber(out, tm.tm_hour, n > 2 ? 2 : n);
        break;
      case 'h':
        // Midnight and noon both leave remainder 0 and print as 12; 13 prints as 1.
        appendNumber(out, tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, n > 2 ? 2 : n);
        break;
      case 'm':
        appendNumber(out, tm.tm_min, n > 2 ? 2 : n);
        break;
      case 's':
        appendNumber(out, tm.tm_sec, n > 2 ? 2 : n);
        break;
      case 'S': {
        std::string six = std::to_string(fraction);
        // The leading zeros carry the value: 7000 microseconds becomes 007000, and SSS takes its
        // first three digits, 007. Letters beyond six only add zeros.
        six.insert(0, 6 - six.size(), '0');
        if (n <= 6) {
          out.append(six, 0, n);
        } else {
          out += six;
          out.append(n - 6, '0');
        }
        break;
      }
      default:
        out.append(n, c);
        break;
    }
    i += n;
  }
  return out;
}

}  // namespace platform
