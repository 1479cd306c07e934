// Engine log lines go through the same sink as NSLog so tests can capture both.
#include "engine/Log.h"

#include <cstdarg>

#include "platform/Log.h"

namespace cocos2d {
void log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string line = platform::formatv(fmt, args);
  va_end(args);
  platform::writeLogLine(line);
}
}  // namespace cocos2d
