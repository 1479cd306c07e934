// One archived object per key, kept as a generic-password keychain item whose service and
// account are both the key.
#pragma once

#include <optional>
#include <string>

#include "platform/Value.h"

class Keychain {
 public:
  Keychain() = delete;

  // kSecClass, kSecAttrService, kSecAttrAccount and kSecAttrAccessible of the key's item.
  static platform::Value getKeychainQuery(const std::string& key);
  // Replaces the key's item with one holding the object's keyed archive. Failures go unnoticed:
  // the caller saves again next time.
  static void save(const std::string& key, const platform::Value& data);
  // The unarchived object; empty when there is no item or it cannot be read or unarchived.
  static std::optional<platform::Value> load(const std::string& key);
  // `delete:`; the keyword cannot be a name.
  static void delete_(const std::string& key);
};
