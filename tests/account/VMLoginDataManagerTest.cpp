// The login data store: configuration, the saved-account list rules, and their storage in the
// keychain of a real temporary home, including the move from the former archive file.
#include <sys/stat.h>

#include <functional>

#include "account/SavedAccountsFixture.h"
#include "platform/InputFile.h"
#include "platform/WallClock.h"

namespace {

using accounttest::SavedAccountsTest;
using platform::Value;
using Uids = std::vector<std::string>;

class VMLoginDataManagerTest : public SavedAccountsTest {};

TEST_F(VMLoginDataManagerTest, ListRules) {
  struct Case {
    const char* name;
    int maxCount;
    Uids stored;  // the list read from the keychain at creation
    Uids adds;
    Uids after;  // stored order, oldest first
    Uids found;  // findUser
  } cases[] = {
      {"empty", 3, {}, {}, {}, {}},
      {"known uid replaced and moved to the end",
       3,
       {"a", "b", "c"},
       {"a"},
       {"b", "c", "a"},
       {"a", "c", "b"}},
      {"fourth uid evicts the oldest",
       3,
       {},
       {"a", "b", "c", "d"},
       {"b", "c", "d"},
       {"d", "c", "b"}},
      {"three shown newest first", 3, {"a", "b", "c"}, {}, {"a", "b", "c"}, {"c", "b", "a"}},
      {"four stored: last three oldest first",
       3,
       {"a", "b", "c", "d"},
       {},
       {"a", "b", "c", "d"},
       {"b", "c", "d"}},
      {"four stored: a new uid keeps the length",
       3,
       {"a", "b", "c", "d"},
       {"e"},
       {"b", "c", "d", "e"},
       {"c", "d", "e"}},
      {"four stored: a known uid moves",
       3,
       {"a", "b", "c", "d"},
       {"b"},
       {"a", "c", "d", "b"},
       {"c", "d", "b"}},
      {"maxCount 0 keeps one", 0, {}, {"a", "b", "c"}, {"c"}, {"c"}},
      {"maxCount 0 on a stored list", 0, {"a", "b"}, {"c"}, {"b", "c"}, {"c", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(records(c.stored));
    VMLoginDataManager m;
    m.setMaxCount(c.maxCount);
    for (const auto& uid : c.adds) m.addUserWithUid(uid, "n" + uid, "t" + uid);
    EXPECT_EQ(uids(m.datasource()), c.after);
    EXPECT_EQ(uids(m.findUser()), c.found);
    EXPECT_EQ(storedUids(), c.after);
  }
}

TEST_F(VMLoginDataManagerTest, ReaddingAUidRefreshesNameTokenAndTime) {
  store({record("a", 5), record("b", 6)});
  VMLoginDataManager m;
  m.setMaxCount(3);
  platform::WallClock::set(1772442303.9);
  m.addUserWithUid("a", "renamed", "fresh-token");
  platform::WallClock::reset();

  VMLoginDataManager reread;
  ASSERT_EQ(uids(reread.datasource()), (Uids{"b", "a"}));
  const auto& a = *reread.datasource().back();
  EXPECT_EQ(a.uname, "renamed");
  EXPECT_EQ(a.token, "fresh-token");
  EXPECT_EQ(a.time, 1772442303) << "whole seconds, fraction dropped";
  EXPECT_EQ(reread.datasource().front()->time, 6);
}

TEST_F(VMLoginDataManagerTest, DeletesAndAbsentUids) {
  VMLoginDataManager m;
  m.setMaxCount(3);
  m.deleteUserWithUid("nobody");
  EXPECT_EQ(storedBytes(), std::nullopt) << "a delete that removes nothing saves nothing";
  m.deleteAllUser();
  EXPECT_EQ(storedUids(), Uids{}) << "delete-all saves even an empty list";

  // An absent uid never equals another, absent or not.
  m.addUserWithUid(std::nullopt, "x", "t1");
  m.addUserWithUid(std::nullopt, "y", "t2");
  m.addUserWithUid("a", "n", "t");
  EXPECT_EQ(uids(m.datasource()), (Uids{"(absent)", "(absent)", "a"}));
  m.deleteUserWithUid(std::nullopt);
  EXPECT_EQ(m.datasource().size(), 3u);
  m.deleteUserWithUid("a");
  EXPECT_EQ(storedUids(), (Uids{"(absent)", "(absent)"}));
  m.deleteAllUser();
  EXPECT_EQ(storedUids(), Uids{});
}

TEST_F(VMLoginDataManagerTest, UndecodableOrForeignStoredItemGivesAnEmptyListAndIsReplaced) {
  for (const std::string& bytes :
       {std::string("not an archive"),
        platform::NSKeyedArchiver::archivedDataWithRootObject(Value(Value::Array{"a", "b"}))}) {
    platform::SecItemDelete(itemQuery());
    Value attrs = itemQuery();
    attrs.set(platform::kSecValueData, Value::Data{bytes});
    ASSERT_EQ(platform::SecItemAdd(attrs, nullptr), platform::errSecSuccess);
    VMLoginDataManager m;
    EXPECT_TRUE(m.datasource().empty());
    m.addUserWithUid("a", "n", "t");
    EXPECT_EQ(storedUids(), Uids{"a"});
  }
}

TEST_F(VMLoginDataManagerTest, ConfigurationDefaultsIdsAndChannels) {
  VMLoginDataManager m;
  EXPECT_EQ(m.maxCount(), 0);
  Value expected = Value::Dictionary{};
  expected.set("appId", "0");
  expected.set("isShowTourist", true);
  expected.set("isShowIrm", true);
  expected.set("isTestSdk", false);
  expected.set("mainChannel", "");
  expected.set("secoChannel", "");
  expected.set("regCode", "");
  EXPECT_EQ(m.getSDKConfig(), expected);
  EXPECT_EQ(m.getTLConfig().find("key"), nullptr);
  EXPECT_EQ(m.getTLConfig().stringFor("id"), "0");

  // Ids of 0 or below change nothing; the flags are always taken.
  for (int64_t id : {0, -7}) {
    m.configSDkWithAppid(id, false, false, true, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(m.config().loginAppID(), 0);
    EXPECT_EQ(m.productID(), std::nullopt);
  }
  EXPECT_FALSE(m.config().loginIsShowTourist());
  EXPECT_TRUE(m.config().loginIsTestSdk());

  m.configSDkWithAppid(1297042507, true, false, false, "main", "seco", "reg");
  EXPECT_EQ(m.productID(), "1297042507");
  // The same id again leaves the product id as the first configuration set it.
  m.setProductID("kept");
  m.configSDkWithAppid(1297042507, true, true, false, std::nullopt, "seco2", std::nullopt);
  EXPECT_EQ(m.productID(), "kept");
  m.configSDkWithAppid(42, true, true, false, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(m.productID(), "42");

  m.setTLKey("tl-key");
  Value sdk = m.getSDKConfig();
  EXPECT_EQ(sdk.stringFor("appId"), "42");
  EXPECT_EQ(sdk.stringFor("mainChannel"), "main");
  EXPECT_EQ(sdk.stringFor("secoChannel"), "seco2");
  EXPECT_EQ(sdk.stringFor("regCode"), "reg");
  EXPECT_EQ(*sdk.find("isShowIrm"), Value(true));
  EXPECT_EQ(m.getTLConfig().stringFor("key"), "tl-key");
  EXPECT_EQ(m.getTLConfig().stringFor("id"), "42");
}

TEST_F(VMLoginDataManagerTest, FormerArchiveFileMovesIntoTheKeychainOnce) {
  writeLegacy({record("old1", 11), record("old2", 12)});
  {
    VMLoginDataManager m;
    EXPECT_EQ(uids(m.datasource()), (Uids{"old1", "old2"}));
  }
  EXPECT_FALSE(std::filesystem::exists(legacyFile()));
  EXPECT_EQ(storedUids(), (Uids{"old1", "old2"}));

  // The next start, on a freshly opened keychain, reads the keychain, not a new file.
  writeLegacy({record("other")});
  platform::SecKeychainReset();
  VMLoginDataManager next;
  ASSERT_EQ(uids(next.datasource()), (Uids{"old1", "old2"}));
  EXPECT_EQ(next.datasource()[1]->token, "token-old2");
  EXPECT_EQ(next.datasource()[1]->time, 12);
  EXPECT_TRUE(std::filesystem::exists(legacyFile()));
}

TEST_F(VMLoginDataManagerTest, UnreadableFormerArchiveFileIsKept) {
  testsupport::writeFile(legacyFile(), "garbage");
  VMLoginDataManager m;
  EXPECT_TRUE(m.datasource().empty());
  EXPECT_TRUE(std::filesystem::exists(legacyFile()));
}

TEST_F(VMLoginDataManagerTest, FormerArchiveThatIsNoRegularFileOrTooLargeCountsAsNone) {
  // A sound archive, but past the cap for any file read whole.
  auto large = record("large");
  large->uname = std::string(platform::kInputFileLimit, 'n');
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* why;
  } cases[] = {
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", legacyFile()); },
       "not a regular file"},
      {"a directory", [&] { std::filesystem::create_directory(legacyFile()); }, "is a directory"},
      {"over 16 MiB", [&] { writeLegacy({large}); }, "larger than 16 MiB"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(legacyFile().c_str(), 0600), 0); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(legacyFile().parent_path());
    c.make();
    size_t logged = logLines().size();
    VMLoginDataManager m;
    EXPECT_TRUE(m.datasource().empty()) << c.name;
    std::vector<std::string> said;
    auto lines = logLines();
    for (size_t i = logged; i < lines.size(); ++i)
      if (lines[i].rfind("saved accounts:", 0) == 0) said.push_back(lines[i]);
    EXPECT_EQ(said, std::vector<std::string>{std::string("saved accounts: test.plist not read: ") +
                                             c.why})
        << c.name;
    EXPECT_EQ(storedBytes(), std::nullopt) << c.name;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(legacyFile())))
        << c.name << ": left where it was";
    std::filesystem::remove_all(legacyFile());
  }
}

TEST_F(VMLoginDataManagerTest, FormerArchiveFileStaysUntilTheKeychainWriteSucceeds) {
  writeLegacy({record("old1"), record("old2")});
  auto db = keychainFile();
  std::optional<VMLoginDataManager> m;
  {
    DatabaseLock writersOut(db, "IMMEDIATE");
    m.emplace();  // reads the file, cannot write the keychain
    EXPECT_EQ(uids(m->datasource()), (Uids{"old1", "old2"}));
  }
  EXPECT_TRUE(std::filesystem::exists(legacyFile()));
  EXPECT_EQ(storedBytes(), std::nullopt);

  // The next successful save completes the move.
  m->setMaxCount(3);
  m->addUserWithUid("new", "n", "t");
  EXPECT_EQ(storedUids(), (Uids{"old1", "old2", "new"}));
  EXPECT_FALSE(std::filesystem::exists(legacyFile()));
}

TEST_F(VMLoginDataManagerTest, KeychainReadErrorLeavesStoredAccountsAloneForTheRun) {
  store(records({"a", "b"}));
  std::string before = *storedBytes();
  writeLegacy({record("old")});
  auto db = keychainFile();
  std::optional<VMLoginDataManager> m;
  {
    DatabaseLock readersOut(db, "EXCLUSIVE");
    m.emplace();
  }
  EXPECT_TRUE(m->datasource().empty());
  m->setMaxCount(3);
  m->addUserWithUid("c", "n", "t");
  m->deleteAllUser();
  EXPECT_EQ(storedBytes(), before);
  EXPECT_TRUE(std::filesystem::exists(legacyFile())) << "no move while the keychain is unknown";

  // The next run reads them.
  VMLoginDataManager next;
  EXPECT_EQ(uids(next.datasource()), (Uids{"a", "b"}));
}

TEST_F(VMLoginDataManagerTest, SavedAccountValuesNeverReachTheLog) {
  forbidInLogs("uid-canary-7731");
  forbidInLogs("uname-canary-7731");
  forbidInLogs("token-canary-7731");
  VMLoginDataManager m;
  m.setMaxCount(3);
  m.addUserWithUid("uid-canary-7731", "uname-canary-7731", "token-canary-7731");
  m.findUser();
  m.deleteUserWithUid("uid-canary-7731");
  bool sawList = false;
  for (const auto& line : logLines()) sawList |= line.rfind("datasource:", 0) == 0;
  EXPECT_TRUE(sawList);
}

}  // namespace
