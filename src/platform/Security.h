// Keychain stand-in: generic-password items with SecItem* semantics, kept in an SQLite database
// at Home::current().keychainPath() (directory 0700, file 0600). Queries and attributes are Value
// dictionaries keyed by the kSec... constants below. Safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Value.h"

namespace platform {

using OSStatus = int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecIO = -36;  // the database cannot be opened or written

// Item class and its value.
inline constexpr const char* kSecClass = "kSecClass";
inline constexpr const char* kSecClassGenericPassword = "kSecClassGenericPassword";
// Attributes (text values; kSecAttrGeneric is data). Account + service + access group identify
// a generic-password item.
inline constexpr const char* kSecAttrAccount = "kSecAttrAccount";
inline constexpr const char* kSecAttrService = "kSecAttrService";
inline constexpr const char* kSecAttrAccessGroup = "kSecAttrAccessGroup";
inline constexpr const char* kSecAttrAccessible = "kSecAttrAccessible";
inline constexpr const char* kSecAttrAccessibleAfterFirstUnlock =
    "kSecAttrAccessibleAfterFirstUnlock";
inline constexpr const char* kSecAttrAccessibleWhenUnlocked = "kSecAttrAccessibleWhenUnlocked";
inline constexpr const char* kSecAttrGeneric = "kSecAttrGeneric";
inline constexpr const char* kSecAttrLabel = "kSecAttrLabel";
inline constexpr const char* kSecAttrDescription = "kSecAttrDescription";
// The secret itself (Value::Data, or text taken as its UTF-8 bytes).
inline constexpr const char* kSecValueData = "kSecValueData";
// Result shape of SecItemCopyMatching (booleans).
inline constexpr const char* kSecReturnData = "kSecReturnData";
inline constexpr const char* kSecReturnAttributes = "kSecReturnAttributes";
// Match limit: kSecMatchLimitOne (default) or kSecMatchLimitAll.
inline constexpr const char* kSecMatchLimit = "kSecMatchLimit";
inline constexpr const char* kSecMatchLimitOne = "kSecMatchLimitOne";
inline constexpr const char* kSecMatchLimitAll = "kSecMatchLimitAll";

// Adds an item; errSecDuplicateItem when one with the same account, service and access group
// exists. `result` (may be null) receives what the kSecReturn... keys ask for.
OSStatus SecItemAdd(const Value& attributes, Value* result);
// Changes every item matching `query` to carry `attributesToUpdate` (which may hold
// kSecValueData). errSecItemNotFound when nothing matches, errSecDuplicateItem when the change
// would make two items identical.
OSStatus SecItemUpdate(const Value& query, const Value& attributesToUpdate);
// Deletes every matching item; errSecItemNotFound when there is none.
OSStatus SecItemDelete(const Value& query);
// Finds matching items. With only kSecReturnData the result is Value::Data; with
// kSecReturnAttributes a dictionary of attributes (plus kSecValueData when data was asked too);
// with kSecMatchLimitAll an array of those. Neither return key: success without a result.
OSStatus SecItemCopyMatching(const Value& query, Value* result);

// Closes the cached database connection (tests that switch home directories call it; the next
// call opens the database of the then current home).
void SecKeychainReset();

}  // namespace platform
