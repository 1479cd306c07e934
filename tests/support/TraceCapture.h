// The trace lines, "KIND DETAIL", written while the object lives, from whichever thread writes
// them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  std::vector<std::string> lines();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  int id_ = 0;
};

}  // namespace testsupport
