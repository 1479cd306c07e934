// Directories are made 0700: the keychain and saved accounts live below the root.
#include "platform/Home.h"

#include <sys/stat.h>

#include <cstdlib>

namespace platform {

namespace fs = std::filesystem;

Home& Home::current() {
  static Home home;
  return home;
}

namespace {
bool makePrivateDir(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (!fs::is_directory(p, ec)) return false;
  chmod(p.c_str(), 0700);
  return true;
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
  for (char& c : id)
    if (c == '/' || c == '\\') c = '_';
  if (id == "." || id == "..") id = "default";
  return base / "gameshell" / id;
}

}  // namespace platform
