// Settings: every service address, key, secret and probe host. Read from the bundle's
// "settings.json" (a flat JSON object) and overridden by --set KEY=VALUE. Callers give the
// default at the point of use. Values are never logged.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class Settings {
 public:
  static Settings& shared();

  // A missing file is fine; a malformed one is reported in `error` and leaves the settings as
  // they were.
  bool loadFile(const std::filesystem::path& path, std::string* error = nullptr);
  void set(const std::string& key, const std::string& value);
  // Parses "KEY=VALUE"; false when there is no '=' or the key is empty.
  bool setFromArgument(const std::string& keyEqualsValue);
  std::optional<std::string> find(const std::string& key) const;
  std::string get(const std::string& key, const std::string& fallback) const;
  double number(const std::string& key, double fallback) const;
  bool flag(const std::string& key, bool fallback) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::string> overrides_;  // --set wins over the file
};

}  // namespace platform
