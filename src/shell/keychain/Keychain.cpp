// Save is delete-then-add, so an item always holds exactly the last archive written.
#include "shell/keychain/Keychain.h"

#include "platform/Log.h"
#include "platform/NSKeyedArchiver.h"
#include "platform/NSKeyedUnarchiver.h"
#include "platform/Security.h"

using platform::Value;

// Every operation starts from this same query, so save, load and delete_ address the same item;
// changing an attribute here would leave items stored earlier unmatched. The accessibility class
// keeps an item readable while the device is locked, once it has been unlocked after a restart.
Value Keychain::getKeychainQuery(const std::string& key) {
  Value query = Value::Dictionary{};
  query.set(platform::kSecClass, platform::kSecClassGenericPassword);
  query.set(platform::kSecAttrService, key);
  query.set(platform::kSecAttrAccount, key);
  query.set(platform::kSecAttrAccessible, platform::kSecAttrAccessibleAfterFirstUnlock);
  return query;
}

void Keychain::save(const std::string& key, const Value& data) {
  Value query = getKeychainQuery(key);
  // Deleting first avoids the duplicate-item error that an add would give; on a first save there
  // is nothing to delete, and that result is ignored.
  platform::SecItemDelete(query);
  // The archive joins the query after the delete, which should match by key and not by content.
  query.set(platform::kSecValueData,
            Value::Data{platform::NSKeyedArchiver::archivedDataWithRootObject(data)});
  platform::SecItemAdd(query, nullptr);
}

std::optional<Value> Keychain::load(const std::string& key) {
  Value query = getKeychainQuery(key);
  query.set(platform::kSecReturnData, true);
  query.set(platform::kSecMatchLimit, platform::kSecMatchLimitOne);
  Value result;
  // A missing item returns here without a log line; the message below is for an item that was
  // found but did not yield an object.
  if (platform::SecItemCopyMatching(query, &result) != platform::errSecSuccess) return std::nullopt;
  const Value::Data* bytes = result.data();
  std::optional<Value> object =
      bytes ? platform::NSKeyedUnarchiver::unarchiveObjectWithData(bytes->bytes) : std::nullopt;
  // The key names the item, never its contents, so it may be logged.
  if (!object) NSLog("Unarchive of %s failed: %s", key.c_str(), "not a keyed archive");
  return object;
}

void Keychain::delete_(const std::string& key) {
  platform::SecItemDelete(getKeychainQuery(key));
}
