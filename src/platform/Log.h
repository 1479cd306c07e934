// The NSLog stand-in: printf-style lines to standard error, with a sink tests can replace.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Receives each finished log line (without the trailing newline). The default writes to stderr.
using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink; returns the previous one. An empty sink restores the default.
LogSink setLogSink(LogSink sink);
void writeLogLine(std::string_view line);
std::string formatv(const char* fmt, va_list args);
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform

// iOS side of the code logs through NSLog. Formats use printf conversions (%s where Objective-C had
// %@).
void NSLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
