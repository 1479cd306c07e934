// The log lines written while the object lives, from whichever thread writes them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture();
  // Puts back the sink that was there before.
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines();
  // Every line, each ended by a newline.
  std::string all();
  // The lines that contain `part`.
  std::vector<std::string> with(const std::string& part);
  void clear();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  platform::LogSink previous_;
};

}  // namespace testsupport
