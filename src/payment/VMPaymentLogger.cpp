// File work, the date and the console copy all happen on the logger's queue; the calling thread
// only reads the level and formats the text. Each line opens, appends to and closes the file.
#include "payment/VMPaymentLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <new>
#include <utility>

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/NSDateFormatter.h"
#include "platform/SearchPaths.h"

namespace fs = std::filesystem;

namespace {

const char kQueueLabel[] = "com.velmora.vmlogger.payment";
// The process's end waits no longer for the log: a write stuck in the kernel is left behind.
constexpr std::chrono::seconds kStopLimit{1};
// Never follows a link and never waits for a FIFO's reader; O_NONBLOCK changes nothing for a
// regular file.
constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The reason for a failed open, as the person looking at the file would put it.
std::string openFailure(int error) {
  if (error == ELOOP) return "is a symbolic link";
  if (error == ENXIO) return "not a regular file";  // a FIFO with no reader, a device
  return std::strerror(error);
}

// The log's formatter as the first line makes it, with the locale "zh_CN".
platform::NSDateFormatter makeFormatter() {
  platform::NSDateFormatter f;
  f.setLocale("zh_CN");
  f.setDateFormat("yyyy/MM/dd HH:mm:ss:SSS");
  return f;
}

// Made once and kept for every line (queue only); its zone follows the set-up in effect, looked
// up once per zone name.
platform::NSDateFormatter& formatter() {
  static platform::NSDateFormatter f = makeFormatter();
  return f;
}

// The line as it stands in the file: "%@:%@\n" of the date and the entry.
void appendLine(std::string& out, const platform::NSDateFormatter& f,
                std::chrono::system_clock::time_point when, std::string_view message) {
  f.appendDate(out, when);
  out += ':';
  out.append(message);
  out += '\n';
}

std::string documentsDirectory() {
  auto dirs = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
                                                            platform::NSUserDomainMask, true);
  return dirs.empty() ? std::string() : dirs.front();
}

}  // namespace

VMPaymentLogger::VMPaymentLogger() : queue_(kQueueLabel, kStopLimit) {}

VMPaymentLogger& VMPaymentLogger::sharedInstance() {
  // Never destroyed: its queue may still be writing while other statics go away at exit.
  alignas(VMPaymentLogger) static unsigned char storage[sizeof(VMPaymentLogger)];
  static VMPaymentLogger* logger = ::new (storage) VMPaymentLogger();
  return *logger;
}

void VMPaymentLogger::setDebug(int level, const std::string& filename) {
  auto& logger = sharedInstance();
  logger.setLogFile(filename);
  logger.setLogLevel(level);
  std::string zone = platform::DeviceProfile::current().string("timeZone");
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(logger.mutex_);
    first = !std::exchange(logger.checked_, true);
  }
  // Queued, so that entries logged before this call stay out of the new file.
  std::string dir = documentsDirectory();
  std::string path = dir.empty() ? std::string() : (fs::path(dir) / filename).string();
  logger.enqueue([&logger, path, zone] {
    logger.pathInEffect_ = path;
    logger.zoneInEffect_ = zone;
  });
  if (first) logger.checkLogFile();
}

// The gate reads the level once, at the call; an entry that does not pass is never formatted.
void VMPaymentLogger::log(const char* format, ...) {
  auto& logger = sharedInstance();
  if (logger.logLevel() != 0) return;
  va_list args;
  va_start(args, format);
  logger.writeArgs(format, args);
  va_end(args);
}

void VMPaymentLogger::logDebug(const char* format, ...) {
  auto& logger = sharedInstance();
  if (logger.logLevel() > 0) return;
  va_list args;
  va_start(args, format);
  logger.logDebugArgs(format, args);
  va_end(args);
}

void VMPaymentLogger::logHigh(const char* format, ...) {
  auto& logger = sharedInstance();
  if (logger.logLevel() > 1) return;
  va_list args;
  va_start(args, format);
  logger.logHighArgs(format, args);
  va_end(args);
}

void VMPaymentLogger::logError(const char* format, ...) {
  auto& logger = sharedInstance();
  if (logger.logLevel() > 2) return;
  va_list args;
  va_start(args, format);
  logger.logErrorArgs(format, args);
  va_end(args);
}

void VMPaymentLogger::flush() {
  // One wake-up when the queue reaches this point (a drain would wake the waiter per task).
  std::promise<void> reached;
  auto done = reached.get_future();
  sharedInstance().enqueue([&reached] { reached.set_value(); });
  done.wait();
}

void VMPaymentLogger::reset() {
  auto& logger = sharedInstance();
  logger.setLogLevel(0);
  logger.setLogFile(std::nullopt);
  {
    std::lock_guard<std::mutex> lock(logger.mutex_);
    logger.checked_ = false;
  }
  logger.enqueue([&logger] {
    logger.pathInEffect_.clear();
    logger.zoneInEffect_.clear();
    logger.failureReported_ = false;
  });
  flush();
}

void VMPaymentLogger::setWriteFunction(WriteFunction write) {
  auto& logger = sharedInstance();
  logger.enqueue([&logger, write = std::move(write)] { logger.writeFunction_ = write; });
}

void VMPaymentLogger::logDebugArgs(const char* format, va_list args) {
  writeArgs(format, args);
}
void VMPaymentLogger::logHighArgs(const char* format, va_list args) {
  writeArgs(format, args);
}
void VMPaymentLogger::logErrorArgs(const char* format, va_list args) {
  writeArgs(format, args);
}

void VMPaymentLogger::writeArgs(const char* format, va_list args) {
  write(platform::formatv(format, args));
}

void VMPaymentLogger::write(std::string text) {
  push({std::move(text), {}});
}

void VMPaymentLogger::enqueue(std::function<void()> task) {
  push({{}, std::move(task)});
}

void VMPaymentLogger::push(Pending item) {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    schedule = pending_.empty();
    pending_.push_back(std::move(item));
  }
  if (schedule) queue_.async([this] { runPending(); });
}

// Takes everything queued so far in one go: callers then meet the queue's worker on the lock once
// per batch rather than once per entry.
void VMPaymentLogger::runPending() {
  std::vector<Pending> batch;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    batch.swap(pending_);
  }
  for (auto& item : batch) {
    if (item.task) {
      item.task();
    } else {
      platform::writeLogLine(item.text);  // NSLog("%@", text)
      logInputFileWithString(item.text);
    }
  }
}

void VMPaymentLogger::logInputFileWithString(const std::string& text) {
  if (pathInEffect_.empty()) return;  // no file named yet: console only
  off_t start = 0;                    // appends land at the end: where this line begins
  int fd = openLogFile(start);
  if (fd < 0) return;
  auto& f = formatter();
  f.setTimeZone(zoneInEffect_);
  std::string line;
  appendLine(line, f, std::chrono::system_clock::now(), text);
  const char* p = line.data();
  size_t left = line.size();
  int error = 0;
  while (left > 0) {
    ssize_t n = writeFunction_ ? writeFunction_(fd, p, left) : ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Half a line would run into the next one: a short write is taken back.
  if (left > 0 && left < line.size()) {
    [[maybe_unused]] int cut = ::ftruncate(fd, start);  // the write's own error is the one said
  }
  if (::close(fd) != 0 && left == 0) error = errno;
  if (error) reportFailure(filePath(), std::strerror(error));
}

int VMPaymentLogger::openLogFile(off_t& size) {
  std::string path = filePath();
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), kOpenFlags);
  int error = fd < 0 ? errno : 0;
  if (error == ENOENT) {
    fd = ::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600);
    error = fd < 0 ? errno : 0;
    if (error == EEXIST) {
      fd = ::open(path.c_str(), kOpenFlags);  // made by someone else in between
      error = fd < 0 ? errno : 0;
    } else if (fd >= 0) {
      NSLog("文件创建成功: %s", path.c_str());
    } else {
      NSLog("文件创建失败");
    }
  }
  if (fd < 0) {
    reportFailure(path, openFailure(error));
    return -1;
  }
  // fstat's check, asking only for what it needs: a full fstat costs as much as the write.
  struct statx st {};
  std::string why;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.stx_mode)) {
    why = "not a regular file";
  }
  if (!why.empty()) {
    ::close(fd);
    reportFailure(path, why);
    return -1;
  }
  size = static_cast<off_t>(st.stx_size);
  return fd;
}

void VMPaymentLogger::checkLogFile() {
  // On the queue, like the lines: the deletion falls after every earlier line and before every
  // later one.
  enqueue([this] {
    std::string path = filePath();
    if (path.empty() || fileSizeAtPath(path) <= kMaxFileSize) return;
    std::error_code ec;
    if (!fs::remove(path, ec) && ec) NSLog("Unable to delete file: %s", ec.message().c_str());
  });
}

int64_t VMPaymentLogger::fileSizeAtPath(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

void VMPaymentLogger::reportFailure(const std::string& path, const std::string& reason) {
  if (std::exchange(failureReported_, true)) return;
  NSLog("payment log: cannot write %s: %s", path.c_str(), reason.c_str());
}

std::string VMPaymentLogger::filePath() const {
  return pathInEffect_;
}

std::string VMPaymentLogger::lineFor(std::chrono::system_clock::time_point when,
                                     const std::string& zoneName, std::string_view message) {
  platform::NSDateFormatter f = makeFormatter();
  f.setTimeZone(zoneName);
  std::string line;
  appendLine(line, f, when, message);
  return line;
}

std::optional<std::string> VMPaymentLogger::logFile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logFile_;
}

void VMPaymentLogger::setLogFile(std::optional<std::string> name) {
  std::lock_guard<std::mutex> lock(mutex_);
  logFile_ = std::move(name);
}
