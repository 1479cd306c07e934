// Plain POSIX reads: the error texts come from errno, and a read past the cap stops at once.
#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

InputFileStatus readInputFile(const std::filesystem::path& path, std::string& bytes,
                              std::string* error, size_t limit, InputFileKind kind) {
  bytes.clear();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    bytes.clear();
    return InputFileStatus::failed;
  };
  // Non-blocking, so that opening a FIFO returns at once; a regular file reads as usual.
  int flags = O_RDONLY | O_CLOEXEC | (kind == InputFileKind::regular ? O_NONBLOCK : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    if (errno == ENOENT) {
      if (error) *error = "no such file";
      return InputFileStatus::missing;
    }
    return fail(std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail("is a directory");
  }
  if (kind == InputFileKind::regular && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return fail(std::strerror(e));
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      return fail("larger than " + std::to_string(limit / (1024 * 1024)) + " MiB");
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return InputFileStatus::ok;
}

}  // namespace platform
