// The wrapper reads through SecItemCopyMatching and writes by update-or-add, so that an item
// changed by someone else (another wrapper, another thread) is never overwritten with stale data.
#include "platform/KeychainItemWrapper.h"

#include "platform/Security.h"

namespace platform {

// Holds the identity of a keychain item and turns reads and writes by key into SecItem calls. The
// keychain operations start from query(), which builds the same class, account and service match,
// plus the access group when one was given. No attribute or secret is cached in the object, so a
// read asks the keychain again. The secret accessors go through the general ones with
// kSecValueData.
KeychainItemWrapper::KeychainItemWrapper(std::string identifier, std::string service,
                                         std::optional<std::string> accessGroup)
    : account_(std::move(identifier)),
      service_(std::move(service)),
      accessGroup_(std::move(accessGroup)) {}

Value KeychainItemWrapper::query() const {
  Value q = Value::Dictionary{};
  q.set(kSecClass, kSecClassGenericPassword);
  q.set(kSecAttrAccount, account_);
  q.set(kSecAttrService, service_);
  if (accessGroup_) q.set(kSecAttrAccessGroup, *accessGroup_);
  return q;
}

std::optional<Value> KeychainItemWrapper::objectForKey(const std::string& key) const {
  Value q = query();
  q.set(kSecReturnAttributes, true);
  q.set(kSecReturnData, true);
  q.set(kSecMatchLimit, kSecMatchLimitOne);
  Value item;
  // Any status but success ends here, so a refused read looks the same to the caller as an absent
  // item.
  if (SecItemCopyMatching(q, &item) != errSecSuccess) return std::nullopt;
  const Value* v = item.find(key);
  if (!v) return std::nullopt;
  // secretText relies on this conversion: it accepts just a text Value.
  if (key == kSecValueData && v->data()) return Value(v->data()->bytes);
  return *v;
}

bool KeychainItemWrapper::setObjectForKey(const Value& object, const std::string& key) {
  if (key == kSecClass || key == kSecAttrAccount || key == kSecAttrService ||
      key == kSecAttrAccessGroup) {
    return false;  // those name the item; a different one needs a different wrapper
  }
  Value change = Value::Dictionary{};
  change.set(key, object);
  OSStatus s = SecItemUpdate(query(), change);
  if (s == errSecItemNotFound) {
    Value add = query();
    // Accessibility is given on creation; the update above sends the one changed key.
    add.set(kSecAttrAccessible, kSecAttrAccessibleWhenUnlocked);
    add.set(key, object);
    s = SecItemAdd(add, nullptr);
    if (s == errSecDuplicateItem) s = SecItemUpdate(query(), change);  // added meanwhile
  }
  return s == errSecSuccess;
}

bool KeychainItemWrapper::resetKeychainItem() {
  OSStatus s = SecItemDelete(query());
  // An item already gone counts as success, so a second reset also returns true.
  return s == errSecSuccess || s == errSecItemNotFound;
}

std::optional<std::string> KeychainItemWrapper::secretText() const {
  auto v = objectForKey(kSecValueData);
  if (!v || !v->string()) return std::nullopt;
  return *v->string();
}

bool KeychainItemWrapper::setSecretText(const std::string& text) {
  return setObjectForKey(Value(text), kSecValueData);
}

}  // namespace platform
