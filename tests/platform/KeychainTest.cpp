// Keychain semantics on a real database in a temporary home: statuses, result shapes, file
// modes, the wrapper, and two threads writing at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/Home.h"
#include "platform/KeychainItemWrapper.h"
#include "platform/Security.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the new root is set, so that no connection to an earlier home's
    // database is carried over. In TearDown it runs before home_ is destroyed and its directory
    // goes.
    SecKeychainReset();
    ASSERT_TRUE(Home::current().setRoot(home_.path()));
  }
  void TearDown() override { SecKeychainReset(); }

  // Class, account and service form the identity of an item. The same dictionary serves as a
  // search query, or as a new item once kSecValueData is added.
  static Value item(const std::string& account, const std::string& service) {
    Value q = Value::Dictionary{};
    q.set(kSecClass, kSecClassGenericPassword);
    q.set(kSecAttrAccount, account);
    q.set(kSecAttrService, service);
    return q;
  }
  // Works on its own copy, so the caller's query stays unchanged and calls can be nested to add
  // several keys.
  static Value with(Value v, const std::string& key, Value x) {
    v.set(key, std::move(x));
    return v;
  }

  testsupport::TempDir home_;
};

TEST_F(KeychainTest, AddFindUpdateDeleteStatuses) {
  Value q = item("acct", "svc");
  Value data = Value::Data{"secret"};
  // The database starts empty, so a well-formed query reports that nothing was found, not a
  // parameter error.
  EXPECT_EQ(SecItemCopyMatching(with(q, kSecReturnData, true), nullptr), errSecItemNotFound);
  EXPECT_EQ(SecItemAdd(with(q, kSecValueData, data), nullptr), errSecSuccess);
  EXPECT_EQ(SecItemAdd(with(q, kSecValueData, data), nullptr), errSecDuplicateItem);
  // Same account under another service is another item.
  EXPECT_EQ(SecItemAdd(with(item("acct", "other"), kSecValueData, Value::Data{"x"}), nullptr),
            errSecSuccess);

  Value out;
  EXPECT_EQ(SecItemCopyMatching(
                with(with(q, kSecReturnData, true), kSecMatchLimit, kSecMatchLimitOne), &out),
            errSecSuccess);
  // Asked for data alone, the search returns the bytes themselves. Asked for attributes too, as
  // below, it returns a dictionary with the bytes under kSecValueData.
  EXPECT_EQ(out, data);

  Value change = Value::Dictionary{};
  change.set(kSecValueData, Value::Data{"new"});
  EXPECT_EQ(SecItemUpdate(q, change), errSecSuccess);
  EXPECT_EQ(SecItemUpdate(item("none", "svc"), change), errSecItemNotFound);
  // Renaming onto an existing identity is refused and changes nothing.
  Value rename = Value::Dictionary{};
  // An item with account "acct" and service "other" was added above, so this rename would leave
  // two items with one identity.
  rename.set(kSecAttrService, "other");
  EXPECT_EQ(SecItemUpdate(q, rename), errSecDuplicateItem);

  Value attrs;
  EXPECT_EQ(
      SecItemCopyMatching(with(with(q, kSecReturnAttributes, true), kSecReturnData, true), &attrs),
      errSecSuccess);
  EXPECT_EQ(attrs.stringFor(kSecAttrAccount), "acct");
  EXPECT_EQ(*attrs.find(kSecValueData), Value(Value::Data{"new"}));

  // Account alone matches both items.
  Value byAccount = Value::Dictionary{};
  byAccount.set(kSecClass, kSecClassGenericPassword);
  byAccount.set(kSecAttrAccount, "acct");
  Value all;
  // With no limit on matches the result is an array of dictionaries, one for each item.
  EXPECT_EQ(SecItemCopyMatching(with(with(byAccount, kSecReturnAttributes, true), kSecMatchLimit,
                                     kSecMatchLimitAll),
                                &all),
            errSecSuccess);
  ASSERT_TRUE(all.isArray());
  EXPECT_EQ(all.array()->size(), 2u);

  // Delete needs no match limit: one call removes both items, so the next finds none.
  EXPECT_EQ(SecItemDelete(byAccount), errSecSuccess);
  EXPECT_EQ(SecItemDelete(byAccount), errSecItemNotFound);
}

TEST_F(KeychainTest, MalformedQueriesAreParamErrors) {
  Value noClass = Value::Dictionary{};
  noClass.set(kSecAttrAccount, "a");
  Value otherClass = with(item("a", "s"), kSecClass, "kSecClassInternetPassword");
  Value badAccount = with(item("a", "s"), kSecAttrAccount, 5);
  Value badData = with(item("a", "s"), kSecValueData, Value::Array{});
  Value badLimit = with(item("a", "s"), kSecMatchLimit, "kSecMatchLimitTwo");
  // In order: no value at all, text instead of a dictionary, no class, a class that is not
  // supported, and an account that is not text. Add, search and delete must each refuse them.
  for (const Value& q : {Value(), Value("text"), noClass, otherClass, badAccount}) {
    EXPECT_EQ(SecItemAdd(q, nullptr), errSecParam);
    EXPECT_EQ(SecItemCopyMatching(q, nullptr), errSecParam);
    EXPECT_EQ(SecItemDelete(q), errSecParam);
  }
  // The query is sound here and only the value to store has the wrong type. Likewise the limit
  // below is wrong only for a search, and the update fails because its changes are not a
  // dictionary.
  EXPECT_EQ(SecItemAdd(badData, nullptr), errSecParam);
  EXPECT_EQ(SecItemCopyMatching(badLimit, nullptr), errSecParam);
  EXPECT_EQ(SecItemUpdate(item("a", "s"), Value("x")), errSecParam);
}

TEST_F(KeychainTest, DatabaseIsPrivateAndPersists) {
  // The value is given as text but comes back as data: the final check expects the bytes "v", not
  // a string.
  EXPECT_EQ(SecItemAdd(with(item("a", "s"), kSecValueData, "v"), nullptr), errSecSuccess);
  struct stat st {};
  ASSERT_EQ(stat(Home::current().keychainPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(Home::current().keychainPath().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A new connection (as in the next run) finds the item.
  SecKeychainReset();
  Value out;
  EXPECT_EQ(SecItemCopyMatching(with(item("a", "s"), kSecReturnData, true), &out), errSecSuccess);
  EXPECT_EQ(out, Value(Value::Data{"v"}));
}

TEST_F(KeychainTest, WrapperReadsWritesAndResets) {
  KeychainItemWrapper w("com.UserUUID", "IRMKeychainStarIRMServiceName");
  // Creating a wrapper stores nothing: even the account it was made with reads as absent until a
  // secret is set.
  EXPECT_EQ(w.secretText(), std::nullopt);
  EXPECT_EQ(w.objectForKey(kSecAttrAccount), std::nullopt);
  EXPECT_TRUE(w.setSecretText("5D0C7A12-9B3E-4F61-8A2D-C47E19B0F365"));
  EXPECT_TRUE(w.setSecretText("second"));  // replaces
  EXPECT_TRUE(w.setObjectForKey("label", kSecAttrLabel));
  // The account is part of the identity that the wrapper uses to find its item, so it can't be
  // changed through it, unlike the label.
  EXPECT_FALSE(w.setObjectForKey("x", kSecAttrAccount));
  // A second wrapper for the same account and service sees the stored values, since they live in
  // the database and not in the object. For the same reason w finds nothing after again is reset.
  KeychainItemWrapper again("com.UserUUID", "IRMKeychainStarIRMServiceName");
  EXPECT_EQ(again.secretText(), "second");
  EXPECT_EQ(again.objectForKey(kSecAttrLabel), Value("label"));
  EXPECT_EQ(again.objectForKey(kSecAttrAccount), Value("com.UserUUID"));
  EXPECT_EQ(KeychainItemWrapper("com.UserUUID", "IRMKeychainOtherIRMServiceName").secretText(),
            std::nullopt);
  EXPECT_TRUE(again.resetKeychainItem());
  EXPECT_EQ(w.secretText(), std::nullopt);
}

TEST_F(KeychainTest, TwoThreadsAtOnce) {
  constexpr int kEach = 50;
  auto worker = [](const std::string& account) {
    KeychainItemWrapper shared("shared", "svc");
    for (int i = 0; i < kEach; ++i) {
      // The account names differ between the threads, a0 to a49 and b0 to b49, so no add may end
      // as a duplicate, however the two interleave.
      Value q = item(account + std::to_string(i), "svc");
      q.set(kSecValueData, "v");
      EXPECT_EQ(SecItemAdd(q, nullptr), errSecSuccess);
      // Both threads write this one item. Whichever comes second must replace the other's value
      // and still succeed.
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
  // 50 items from each thread plus the shared one make 101; a lost write or a doubled shared item
  // would change the count.
  EXPECT_EQ(all.array()->size(), 2u * kEach + 1);
  auto last = KeychainItemWrapper("shared", "svc").secretText();
  // Which thread writes last is not fixed, so either value is right, but it must be one of them
  // whole.
  EXPECT_TRUE(last == "a" || last == "b");
}

}  // namespace
