// A device (fresh home and keychain) plus helpers to seed and read the saved-account item and
// the former archive file directly, and to hold the keychain database locked from a second
// connection, as another process would.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "account/DeviceFixture.h"
#include "account/VMLoginDataManager.h"

namespace accounttest {

class SavedAccountsTest : public devicetest::DeviceTest {
 protected:
  static platform::Value itemQuery() {
    platform::Value q = platform::Value::Dictionary{};
    q.set(platform::kSecClass, platform::kSecClassGenericPassword);
    q.set(platform::kSecAttrService, kSavedAccountsService);
    q.set(platform::kSecAttrAccount, kSavedAccountsAccount);
    return q;
  }

  static std::shared_ptr<VMLoginUserInfo> record(const std::string& uid, int64_t time = 1000) {
    auto r = std::make_shared<VMLoginUserInfo>();
    r->uid = uid;
    r->uname = "name-" + uid;
    r->token = "token-" + uid;
    r->time = time;
    return r;
  }
  static VMLoginDataManager::UserList records(const std::vector<std::string>& uids) {
    VMLoginDataManager::UserList list;
    for (const auto& u : uids) list.push_back(record(u));
    return list;
  }
  static std::vector<std::string> uids(const VMLoginDataManager::UserList& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r->uid.value_or("(absent)"));
    return out;
  }

  // The stored item's bytes; nothing when there is no item.
  static std::optional<std::string> storedBytes() {
    platform::Value q = itemQuery();
    q.set(platform::kSecReturnData, true);
    platform::Value out;
    if (platform::SecItemCopyMatching(q, &out) != platform::errSecSuccess || !out.data())
      return std::nullopt;
    return out.data()->bytes;
  }
  static std::optional<std::vector<std::string>> storedUids() {
    auto bytes = storedBytes();
    if (!bytes) return std::nullopt;
    auto list = VMLoginUserInfo::unarchiveList(*bytes);
    if (!list) return std::nullopt;
    return uids(*list);
  }
  static void store(const VMLoginDataManager::UserList& list) {
    platform::SecItemDelete(itemQuery());
    platform::Value attrs = itemQuery();
    attrs.set(platform::kSecValueData, platform::Value::Data{VMLoginUserInfo::archiveList(list)});
    ASSERT_EQ(platform::SecItemAdd(attrs, nullptr), platform::errSecSuccess);
  }

  std::filesystem::path legacyFile() const { return home.path() / "Library/Caches/test.plist"; }
  void writeLegacy(const VMLoginDataManager::UserList& list) {
    testsupport::writeFile(legacyFile(), VMLoginUserInfo::archiveList(list));
  }

  // A second connection to the keychain database holding a lock: "EXCLUSIVE" keeps readers
  // out, "IMMEDIATE" only writers.
  class DatabaseLock {
   public:
    DatabaseLock(const std::filesystem::path& db, const char* mode) {
      EXPECT_EQ(sqlite3_open(db.c_str(), &db_), SQLITE_OK);
      std::string begin = std::string("BEGIN ") + mode;
      EXPECT_EQ(sqlite3_exec(db_, begin.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~DatabaseLock() { release(); }
    void release() {
      if (!db_) return;
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db_);
      db_ = nullptr;
    }

   private:
    sqlite3* db_ = nullptr;
  };
  std::filesystem::path keychainFile() const {
    // Opening any item makes sure the database and its table exist.
    platform::SecItemCopyMatching(itemQuery(), nullptr);
    return platform::Home::current().keychainPath();
  }
};

}  // namespace accounttest
