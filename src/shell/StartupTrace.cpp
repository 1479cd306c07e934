// Start-up steps, for tests that read their order; every step is also a platform trace line.
#include "shell/StartupTrace.h"

#include "platform/Trace.h"

namespace {
std::function<void(const std::string&)>& observer() {
  static std::function<void(const std::string&)> o;
  return o;
}
}  // namespace

void startupTrace(const std::string& step) {
  if (observer()) observer()(step);
  // Also a platform trace line: its first word is the kind, so "KIND DETAIL" reads as the step.
  size_t sp = step.find(' ');
  platform::trace(step.substr(0, sp), sp == std::string::npos ? "" : step.substr(sp + 1));
}

void setStartupTraceObserver(std::function<void(const std::string&)> o) {
  observer() = std::move(o);
}
