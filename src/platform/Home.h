// The application's home directory (its container): Documents, Library/Caches,
// Library/Preferences, and the keychain database. What is created is private to the user
// (0700); a directory that exists already keeps its mode.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class Home {
 public:
  static Home& current();

  // Creates the directory tree if needed. False when it cannot be created; `error` gives the
  // system's reason.
  bool setRoot(const std::filesystem::path& root, std::string* error = nullptr);
  // $XDG_DATA_HOME/gameshell/<bundle id>, or $HOME/.local/share/gameshell/<bundle id> when
  // XDG_DATA_HOME is unset, empty or relative (the XDG rule). Nothing, with `error` set, when
  // HOME is not an absolute path either or the identifier cannot name a directory.
  static std::optional<std::filesystem::path> defaultRoot(const std::string& bundleIdentifier,
                                                          std::string* error = nullptr);
  // Whether a bundle identifier can name a directory (and a file) of its own: not empty, "." or
  // "..", and without a '/'.
  static bool canNameDirectory(const std::string& bundleIdentifier);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path documents() const { return root_ / "Documents"; }
  std::filesystem::path caches() const { return root_ / "Library" / "Caches"; }
  std::filesystem::path preferences() const { return root_ / "Library" / "Preferences"; }
  std::filesystem::path keychainPath() const {
    return root_ / "Library" / "Keychains" / "keychain.db";
  }

 private:
  std::filesystem::path root_;
};

}  // namespace platform
