// Directories gameshell creates are made 0700: the keychain and saved accounts live below the
// root. A directory that already exists is the user's and keeps its mode.
#include "platform/Home.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

// Builds the application's directory tree and keeps its root in one process-wide object. setRoot
// passes each directory to makePrivateDir, parents before children, and stores the root only once
// all of them exist, so a failed call leaves the previous root in place. defaultRoot only computes
// a path and creates nothing.
Home& Home::current() {
  static Home home;
  return home;
}

namespace {
// 0 or the errno of the step that failed.
int makePrivateDir(const fs::path& p) {
  std::error_code ec;
  std::vector<fs::path> missing;
  for (fs::path q = p; !q.empty() && !fs::exists(q, ec); q = q.parent_path()) {
    missing.push_back(q);
    if (q == q.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  if (!fs::is_directory(p, ec)) return ec ? ec.value() : ENOTDIR;
  // Every part below the root is written to: the directory must take new files.
  if (access(p.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

bool absolutePath(const char* text) {
  return text && *text == '/';
}
}  // namespace

bool Home::setRoot(const fs::path& root, std::string* error) {
  std::error_code ec;
  fs::path abs = fs::absolute(root, ec).lexically_normal();
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  for (const fs::path& p : {abs, abs / "Documents", abs / "Library", abs / "Library" / "Caches",
                            abs / "Library" / "Preferences", abs / "Library" / "Keychains"}) {
    if (int e = makePrivateDir(p)) {
      if (error) *error = (p == abs ? std::string() : p.string() + ": ") + std::strerror(e);
      return false;
    }
  }
  root_ = abs;
  return true;
}

std::optional<fs::path> Home::defaultRoot(const std::string& bundleIdentifier, std::string* error) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); absolutePath(xdg)) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); absolutePath(home)) {
    base = fs::path(home) / ".local" / "share";
  } else {
    if (error)
      *error = "no home directory: HOME is not set to an absolute path; give one with --home DIR";
    return std::nullopt;
  }
  const std::string& id = bundleIdentifier;
  if (!canNameDirectory(id)) {
    if (error)
      *error = "the bundle identifier \"" + id +
               "\" cannot name a home directory; give one with --home DIR";
    return std::nullopt;
  }
  return base / "gameshell" / id;
}

bool Home::canNameDirectory(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos;
}

}  // namespace platform
