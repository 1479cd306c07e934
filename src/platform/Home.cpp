// Directories gameshell creates are made 0700: the keychain and saved accounts live below the
// root. A directory that already exists is the user's and keeps its mode.
#include "platform/Home.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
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
bool makePrivateDir(const fs::path& p) {
  std::error_code ec;
  std::vector<fs::path> missing;
  // Climbs to the nearest existing ancestor: with only /a present, /a/b/c collects /a/b/c then
  // /a/b, and the reverse loop below creates /a/b first.
  for (fs::path q = p; !q.empty() && !fs::exists(q, ec); q = q.parent_path()) {
    missing.push_back(q);
    if (q == q.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is tolerated because another process may create the directory meanwhile; the final
    // check still rejects a plain file.
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(p, ec);
}
}  // namespace

bool Home::setRoot(const fs::path& root) {
  std::error_code ec;
  fs::path abs = fs::absolute(root, ec).lexically_normal();
  if (ec) return false;
  for (const fs::path& p : {abs, abs / "Documents", abs / "Library", abs / "Library" / "Caches",
                            abs / "Library" / "Preferences", abs / "Library" / "Keychains"}) {
    if (!makePrivateDir(p)) return false;
  }
  root_ = abs;
  return true;
}

fs::path Home::defaultRoot(const std::string& bundleIdentifier) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::temp_directory_path();
  }
  std::string id = bundleIdentifier.empty() ? "default" : bundleIdentifier;
  // Keeps the identifier a single path component: "a/b" becomes "a_b".
  for (char& c : id)
    if (c == '/' || c == '\\') c = '_';
  if (id == "." || id == "..") id = "default";
  return base / "gameshell" / id;
}

}  // namespace platform
