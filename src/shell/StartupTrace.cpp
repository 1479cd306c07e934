// One observer is enough: the host or a test, never both.
#include "shell/StartupTrace.h"

namespace {
std::function<void(const std::string&)>& observer() {
  static std::function<void(const std::string&)> o;
  return o;
}
}  // namespace

void startupTrace(const std::string& step) {
  if (observer()) observer()(step);
}

void setStartupTraceObserver(std::function<void(const std::string&)> o) {
  observer() = std::move(o);
}
