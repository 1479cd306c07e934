// A keychain wrapper over one generic-password item, named by account ("identifier") and service
// (and optionally access group): read and write its attributes and its secret by key, reset it.
// Every write goes straight to the keychain, replacing the item.
#pragma once

#include <optional>
#include <string>

#include "platform/Value.h"

namespace platform {

class KeychainItemWrapper {
 public:
  KeychainItemWrapper(std::string identifier, std::string service,
                      std::optional<std::string> accessGroup = std::nullopt);

  const std::string& identifier() const { return account_; }
  const std::string& service() const { return service_; }

  // kSecValueData gives the secret as text (its UTF-8 bytes); any other key the attribute as
  // stored. Empty optional when the item or the attribute does not exist.
  std::optional<Value> objectForKey(const std::string& key) const;
  // Sets one attribute (kSecValueData: text or Data) and stores the item, adding it when absent.
  // False when the keychain refused the write.
  bool setObjectForKey(const Value& object, const std::string& key);
  // Deletes the item; objectForKey then finds nothing.
  bool resetKeychainItem();

  // Shorthands for the secret as text.
  std::optional<std::string> secretText() const;
  bool setSecretText(const std::string& text);

 private:
  Value query() const;
  std::string account_;
  std::string service_;
  std::optional<std::string> accessGroup_;
};

}  // namespace platform
