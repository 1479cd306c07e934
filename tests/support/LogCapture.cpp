/*
 * Replaces the platform's log sink with one that stores each line under a mutex, and restores the
 * earlier sink on destruction; readers work on a copy of the lines.
 */
#include "support/LogCapture.h"

#include <string_view>

namespace testsupport {

LogCapture::LogCapture() {
  previous_ = platform::setLogSink([this](std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(line);
  });
}

LogCapture::~LogCapture() {
  platform::setLogSink(previous_);
}

std::vector<std::string> LogCapture::lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

// Takes no lock itself: lines() does, and std::mutex is not recursive.
std::string LogCapture::all() {
  std::string s;
  for (const auto& l : lines()) s += l + "\n";
  return s;
}

std::vector<std::string> LogCapture::with(const std::string& part) {
  std::vector<std::string> out;
  for (const auto& l : lines())
    if (l.find(part) != std::string::npos) out.push_back(l);
  return out;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

}  // namespace testsupport
