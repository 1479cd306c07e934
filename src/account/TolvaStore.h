// Where the Tolvalink authorisation keeps its values between runs: the user id, user name and
// application id in the user defaults; the tokens and the application key in the keychain, one
// item each. A secret still found in the user defaults (older builds kept it there) is moved
// into the keychain when first read.
#pragma once

#include <optional>
#include <string>

class TolvaStore {
 public:
  // Empty optional when nothing is stored under the key.
  static std::optional<std::string> value(const std::string& key);
  static void setValue(const std::string& key, const std::string& value);
  static void remove(const std::string& key);
  // True for the keys kept in the keychain.
  static bool isSecret(const std::string& key);
};
