// Keychain semantics on a real database in a temporary home: statuses, result shapes, file
// modes, and two threads writing at once.
#include "platform/Security.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "SecurityTestSupport.h"
#include "platform/Home.h"
#include "platform/KeychainItemWrapper.h"

using namespace platform;

namespace {

// Runs add, find, update and delete against a real keychain database and checks the status and the
// shape of what comes back. Queries are dictionaries made by item and extended by with, so each
// case shows only the key that matters to it. The cases of one test build on each other: what an
// earlier call stored decides the status of a later one. The last test repeats the writes from two
// threads to show that no item is lost or doubled.
class SecurityTest : public KeychainFixture {};

TEST_F(SecurityTest, AddFindUpdateDeleteStatuses) {
  Value q = item("acct", "svc");
  Value data = Value::Data{"secret"};
  // A null result pointer is accepted when only the status is wanted.
  EXPECT_EQ(SecItemCopyMatching(with(q, kSecReturnData, true), nullptr), errSecItemNotFound);
  EXPECT_EQ(SecItemAdd(with(q, kSecValueData, data), nullptr), errSecSuccess);
  // Account and service make the identity; the same pair is refused.
  EXPECT_EQ(SecItemAdd(with(q, kSecValueData, data), nullptr), errSecDuplicateItem);
  // Same account under another service is another item.
  EXPECT_EQ(SecItemAdd(with(item("acct", "other"), kSecValueData, Value::Data{"x"}), nullptr),
            errSecSuccess);

  Value out;
  EXPECT_EQ(SecItemCopyMatching(
                with(with(q, kSecReturnData, true), kSecMatchLimit, kSecMatchLimitOne), &out),
            errSecSuccess);
  // Asking for the data alone gives the bare bytes, not a dictionary.
  EXPECT_EQ(out, data);

  Value change = Value::Dictionary{};
  change.set(kSecValueData, Value::Data{"new"});
  EXPECT_EQ(SecItemUpdate(q, change), errSecSuccess);
  EXPECT_EQ(SecItemUpdate(item("none", "svc"), change), errSecItemNotFound);
  // Renaming onto an existing identity is refused and changes nothing.
  Value rename = Value::Dictionary{};
  rename.set(kSecAttrService, "other");
  // The account stays "acct", so the new service would make this the "acct" and "other" item added
  // above.
  EXPECT_EQ(SecItemUpdate(q, rename), errSecDuplicateItem);

  Value attrs;
  // Asking for attributes and data together gives one dictionary holding both.
  EXPECT_EQ(
      SecItemCopyMatching(with(with(q, kSecReturnAttributes, true), kSecReturnData, true), &attrs),
      errSecSuccess);
  EXPECT_EQ(attrs.stringFor(kSecAttrAccount), "acct");
  // Still "new", so the refused rename left the stored data alone.
  EXPECT_EQ(*attrs.find(kSecValueData), Value(Value::Data{"new"}));

  // Account alone matches both items.
  Value byAccount = Value::Dictionary{};
  byAccount.set(kSecClass, kSecClassGenericPassword);
  byAccount.set(kSecAttrAccount, "acct");
  Value all;
  EXPECT_EQ(SecItemCopyMatching(with(with(byAccount, kSecReturnAttributes, true), kSecMatchLimit,
                                     kSecMatchLimitAll),
                                &all),
            errSecSuccess);
  ASSERT_TRUE(all.isArray());
  // One item under "svc" and one under "other".
  EXPECT_EQ(all.array()->size(), 2u);

  // Delete removes every match, both items here, so the same query then finds nothing.
  EXPECT_EQ(SecItemDelete(byAccount), errSecSuccess);
  EXPECT_EQ(SecItemDelete(byAccount), errSecItemNotFound);
}

TEST_F(SecurityTest, MalformedQueriesAreParamErrors) {
  Value noClass = Value::Dictionary{};
  noClass.set(kSecAttrAccount, "a");
  Value otherClass = with(item("a", "s"), kSecClass, "kSecClassInternetPassword");
  Value badAccount = with(item("a", "s"), kSecAttrAccount, 5);
  Value badData = with(item("a", "s"), kSecValueData, Value::Array{});
  Value badLimit = with(item("a", "s"), kSecMatchLimit, "kSecMatchLimitTwo");
  // Two values that are no dictionary, a missing class, another class and an account that is a
  // number: all three calls refuse each of them.
  for (const Value& q : {Value(), Value("text"), noClass, otherClass, badAccount}) {
    EXPECT_EQ(SecItemAdd(q, nullptr), errSecParam);
    EXPECT_EQ(SecItemCopyMatching(q, nullptr), errSecParam);
    EXPECT_EQ(SecItemDelete(q), errSecParam);
  }
  EXPECT_EQ(SecItemAdd(badData, nullptr), errSecParam);
  EXPECT_EQ(SecItemCopyMatching(badLimit, nullptr), errSecParam);
  EXPECT_EQ(SecItemUpdate(item("a", "s"), Value("x")), errSecParam);
}

TEST_F(SecurityTest, DatabaseIsPrivateAndPersists) {
  // The value goes in as text and comes back as data at the end of this test.
  EXPECT_EQ(SecItemAdd(with(item("a", "s"), kSecValueData, "v"), nullptr), errSecSuccess);
  struct stat st {};
  ASSERT_EQ(stat(Home::current().keychainPath().c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(Home::current().keychainPath().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A new connection (as in the next run) finds the item.
  SecKeychainReset();
  Value out;
  EXPECT_EQ(SecItemCopyMatching(with(item("a", "s"), kSecReturnData, true), &out), errSecSuccess);
  EXPECT_EQ(out, Value(Value::Data{"v"}));
}

TEST_F(SecurityTest, TwoThreadsAtOnce) {
  constexpr int kEach = 50;
  auto worker = [](const std::string& account) {
    // Both threads write this one item besides their own, so they also meet on the same row.
    KeychainItemWrapper shared("shared", "svc");
    for (int i = 0; i < kEach; ++i) {
      // The accounts run from "a0" to "a49" and from "b0" to "b49", so no add should meet a
      // duplicate.
      Value q = item(account + std::to_string(i), "svc");
      q.set(kSecValueData, "v");
      EXPECT_EQ(SecItemAdd(q, nullptr), errSecSuccess);
      EXPECT_TRUE(shared.setSecretText(account));
    }
  };
  std::thread a(worker, "a"), b(worker, "b");
  a.join();
  b.join();
  Value q = Value::Dictionary{};
  q.set(kSecClass, kSecClassGenericPassword);
  q.set(kSecAttrService, "svc");
  q.set(kSecReturnAttributes, true);
  q.set(kSecMatchLimit, kSecMatchLimitAll);
  Value all;
  ASSERT_EQ(SecItemCopyMatching(q, &all), errSecSuccess);
  // Two threads with 50 items each and the one shared item make 101; a second shared item would
  // show here.
  EXPECT_EQ(all.array()->size(), 2u * kEach + 1);
  auto last = KeychainItemWrapper("shared", "svc").secretText();
  // Either thread may write last, but the text must be one of the two whole values.
  EXPECT_TRUE(last == "a" || last == "b");
}

}  // namespace
