#include "support/TraceCapture.h"

#include <string_view>

#include "platform/Trace.h"

namespace testsupport {

TraceCapture::TraceCapture() {
  id_ = platform::addTraceObserver([this](std::string_view kind, std::string_view detail) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::string(kind) + " " + std::string(detail));
  });
}

TraceCapture::~TraceCapture() {
  platform::removeTraceObserver(id_);
}

std::vector<std::string> TraceCapture::lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

}  // namespace testsupport
