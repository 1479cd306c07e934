// The application bundle: a directory with Info.plist, config.json, scripts and resources.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace platform {

class NSBundle {
 public:
  // The main bundle; empty until load() succeeds.
  static NSBundle& main();

  // Reads Info.plist. False with `error` set ("PATH: what is wrong") when `dir` is not a
  // directory, or Info.plist is missing, unreadable, too large, not a property list, not a
  // dictionary, or lacks a CFBundleIdentifier of letters, digits, '-' and '.' (it names the
  // home directory).
  bool load(const std::filesystem::path& dir, std::string* error = nullptr);

  const std::filesystem::path& path() const { return path_; }
  const Value& infoDictionary() const { return info_; }
  std::string identifier() const;   // CFBundleIdentifier
  std::string displayName() const;  // CFBundleDisplayName, else CFBundleName
  std::string version() const;      // CFBundleVersion
  // Every scheme of CFBundleURLTypes/CFBundleURLSchemes.
  std::vector<std::string> urlSchemes() const;
  // The application's own scheme: the first text among the first URL type's schemes; none when
  // there is no such list.
  std::optional<std::string> firstURLScheme() const;
  // pathForResource:ofType: — nothing when the file does not exist.
  std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                       const std::string& type) const;

 private:
  std::filesystem::path path_;
  Value info_ = Value::Dictionary{};
};

}  // namespace platform
