// One log path for both the iOS-side and engine-side code, serialised so lines never interleave.
#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
// Built on first use, so logging from another source file's static initialiser still finds a
// constructed mutex; the sink slot below works the same way.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
LogSink& sinkSlot() {
  static LogSink sink;
  return sink;
}
}  // namespace

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  LogSink old = std::move(sinkSlot());
  sinkSlot() = std::move(sink);
  return old;
}

void writeLogLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (sinkSlot()) {
    // The sink runs with the mutex held, and that mutex is not recursive: a sink must not itself
    // log or call setLogSink.
    sinkSlot()(line);
    return;
  }
  fwrite(line.data(), 1, line.size(), stderr);
  fputc('\n', stderr);
  fflush(stderr);
}

std::string formatv(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // Measuring consumes the argument list, hence the copy; args stays fresh for the second pass.
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  // The extra byte is the terminating zero, which lands on the string's own terminator: "%d" with
  // 42 gives n = 2 and a limit of 3.
  vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = formatv(fmt, args);
  va_end(args);
  return s;
}

}  // namespace platform

void NSLog(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string line = platform::formatv(fmt, args);
  va_end(args);
  platform::writeLogLine(line);
}
