// The login service's device identity: the vendor identifier kept in the keychain on first use,
// returned lower-case without dashes. Independent of the shell's own identifier.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* kSchemePrefix = "IRMKeychain";
inline constexpr const char* kKeychainServiceNameSuffix = "IRMServiceName";
inline constexpr const char* KKeychainUserID = "com.UserUUID";

class VMLoginUUID {
 public:
  // The stored identity text as first written; empty when there is none or the keychain cannot
  // be read. Sets serviceName.
  std::optional<std::string> deviceUUID();
  // The identity in its returned form, made from the vendor identifier and stored when the item
  // holds none. Empty when the device gives no vendor identifier (nothing is stored then).
  std::optional<std::string> firstRunAppWithUUID();

  const std::string& serviceName() const { return serviceName_; }
  void setServiceName(std::string name) { serviceName_ = std::move(name); }

  // "IRMKeychain" + display name ("(null)" without one) + "IRMServiceName".
  static std::string serviceNameFor(const std::optional<std::string>& displayName);
  // Every "-" removed, letters lower-cased.
  static std::string returnedForm(std::string stored);

 private:
  std::string serviceName_;
};
