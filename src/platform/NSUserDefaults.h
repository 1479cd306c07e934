// NSUserDefaults: the application's preferences, a property list in
// <home>/Library/Preferences/<bundle id>.plist. The file is read once, on first use (again only
// when the home or bundle changes), and every change is written through at once, atomically
// (a temporary file renamed over the old one), so a second process on the same home sees it.
//
//   auto& defaults = platform::NSUserDefaults::standardUserDefaults();
//   defaults.setObject("10001", "tolva_user_id");
//   std::optional<std::string> uid = defaults.stringForKey("tolva_user_id");
//   defaults.removeObjectForKey("tolva_user_id");
//
// Without a home directory or a bundle identifier the values live in memory only. A file that
// cannot be read as a dictionary is set aside as "<name>.unreadable" (never overwritten) and the
// defaults start empty.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Value.h"

namespace platform {

class NSUserDefaults {
 public:
  static NSUserDefaults& standardUserDefaults();

  // nil (empty optional) when the key has no value.
  std::optional<Value> objectForKey(const std::string& key);
  // A text value, or a number's decimal text (a boolean's is "1" or "0"); nil for anything else.
  std::optional<std::string> stringForKey(const std::string& key);
  // Stores a property-list value (no null markers, also not inside arrays or dictionaries):
  // false, and nothing changes, for a value the file cannot hold.
  bool setObject(const Value& value, const std::string& key);
  void removeObjectForKey(const std::string& key);
  // Writes again when an earlier write failed; true when the file holds every change (or there
  // is no file to write).
  bool synchronize();

  // Where the values are kept; empty when they live in memory only.
  std::filesystem::path path() const;
  // Forgets what was read, so the next use reads the file again (a new process, for tests).
  void reset();

 private:
  NSUserDefaults() = default;
  void loadIfNeeded();  // with mutex_ held
  bool store();         // with mutex_ held

  mutable std::mutex mutex_;
  bool loaded_ = false;
  bool dirty_ = false;
  std::filesystem::path loadedPath_;
  Value::Dictionary values_;
};

}  // namespace platform
