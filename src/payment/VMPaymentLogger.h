// The payment log: entries pass a level gate, go to the console and, once a file name is set,
// are appended as dated lines to Documents/<file>. Everything after the formatting runs on the
// logger's own serial queue, so entries keep the order of their calls and callers never wait.
//
// Line format: "yyyy/MM/dd HH:mm:ss:SSS" in the device's time zone (the device profile's
// "timeZone", an IANA name; the machine's zone when it has none), ":", the entry, "\n".
//
// The file is a regular file of the user's only (made 0600: entries hold order texts and user
// ids); anything else at its path is left alone. A line is whole or absent, and the first file
// that cannot be written in a run is said once on the console.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dispatch.h"

class VMPaymentLogger {
 public:
  static constexpr int64_t kMaxFileSize = 5242880;  // larger files go at the first set-up of a run

  static VMPaymentLogger& sharedInstance();

  // Level 0 writes everything, 1 high and error entries, 2 error entries only, 3 and up nothing.
  // The first call of a run also drops a log file over kMaxFileSize.
  static void setDebug(int level, const std::string& filename);
  static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));       // level 0
  static void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));  // <= 0
  static void logHigh(const char* format, ...) __attribute__((format(printf, 1, 2)));   // <= 1
  static void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));  // <= 2

  // Waits until every entry logged so far is written.
  static void flush();
  // A new run of the application: level 0, no file, the size check and the failure report
  // armed again (tests).
  static void reset();
  // Stands in for write(2) on the log file, from the next entry on; empty: write(2) (tests).
  using WriteFunction = std::function<ssize_t(int fd, const void* bytes, size_t size)>;
  static void setWriteFunction(WriteFunction write);

  // The writing that the class operations share, after the gate.
  void logDebugArgs(const char* format, va_list args);
  void logHighArgs(const char* format, va_list args);
  void logErrorArgs(const char* format, va_list args);
  // Appends one dated line to the log file in effect (on the queue).
  void logInputFileWithString(const std::string& text);
  void checkLogFile();
  static int64_t fileSizeAtPath(const std::string& path);
  // Documents directory joined with the file in effect; empty while none is set.
  std::string filePath() const;  // on the queue

  // One line, as it stands in the file, for `message` written at `when` in the zone `zoneName`
  // (an unknown or empty name means the machine's zone).
  static std::string lineFor(std::chrono::system_clock::time_point when,
                             const std::string& zoneName, std::string_view message);

  platform::SerialQueue& queue() { return queue_; }
  int logLevel() const { return logLevel_.load(std::memory_order_relaxed); }
  void setLogLevel(int level) { logLevel_.store(level, std::memory_order_relaxed); }
  std::optional<std::string> logFile() const;
  void setLogFile(std::optional<std::string> name);

 private:
  VMPaymentLogger();
  struct Pending {
    std::string text;            // an entry, when there is no task
    std::function<void()> task;  // set-up, size check, flush marker
  };
  void write(std::string text);
  // Queue order for everything: entries and tasks alike go through `pending_`, in call order.
  void enqueue(std::function<void()> task);
  void push(Pending item);
  void runPending();
  void writeArgs(const char* format, va_list args);
  // The log file opened for appending, created first when missing, and its size; -1 when it
  // cannot be opened or is not a regular file.
  int openLogFile(off_t& size);
  // Queue-side: the console line for the first failure of a run.
  void reportFailure(const std::string& path, const std::string& reason);

  platform::SerialQueue queue_;
  std::mutex pendingMutex_;
  std::vector<Pending> pending_;  // non-empty exactly while a runPending task is queued
  std::atomic<int> logLevel_{0};  // read on every calling thread
  mutable std::mutex mutex_;      // guards logFile_ and checked_
  std::optional<std::string> logFile_;
  bool checked_ = false;
  // Queue-side: the file (documents directory and name, fixed at set-up) and the time zone that
  // entries queued after the last set-up go to; empty path: console only.
  std::string pathInEffect_;
  std::string zoneInEffect_;
  WriteFunction writeFunction_;
  bool failureReported_ = false;
};

namespace payment {

constexpr const char* lastPathComponent(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') name = p + 1;
  return name;
}

}  // namespace payment

// The payment service's log-call form: "file(line),class,operation" followed by the entry's text.
#define VMPAYMENT_LOG(op, cls, fmt, ...)                                                       \
  VMPaymentLogger::op("%s(%d),%s,%s" fmt, payment::lastPathComponent(__FILE__), __LINE__, cls, \
                      __func__ __VA_OPT__(, ) __VA_ARGS__)
#define VMLogDebug(cls, fmt, ...) VMPAYMENT_LOG(logDebug, cls, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VMLogHigh(cls, fmt, ...) VMPAYMENT_LOG(logHigh, cls, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VMLogError(cls, fmt, ...) VMPAYMENT_LOG(logError, cls, fmt __VA_OPT__(, ) __VA_ARGS__)
