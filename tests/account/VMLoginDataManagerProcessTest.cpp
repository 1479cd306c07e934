// Saved accounts written by one process are read by the next one on the same home.
#include "account/SavedAccountsFixture.h"

namespace {

using accounttest::SavedAccountsTest;

class VMLoginDataManagerProcessTest : public SavedAccountsTest {
 protected:
  testsupport::ProcessResult probe(std::vector<std::string> args) {
    args.insert(args.begin(), home.path().string());
    return testsupport::runProcess(GS_SAVED_ACCOUNTS_PROBE, args);
  }
};

TEST_F(VMLoginDataManagerProcessTest, AccountsAddedByOneProcessAreReadByTheNext) {
  // Nothing of this process holds the keychain open while the others run.
  platform::SecKeychainReset();
  const char* canary = "tok-canary-5512";
  for (auto uid : {"1", "2", "3", "4"}) {
    auto r = probe({"add", uid, std::string("name") + uid, std::string(canary) + uid});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find(canary), std::string::npos) << r.err;
  }
  auto list = probe({"list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = list.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(list.out.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 3u) << list.out;
  for (size_t i = 0; i < 3; ++i) {
    std::string uid = std::to_string(i + 2);
    EXPECT_EQ(lines[i].rfind(uid + "|name" + uid + "|" + canary + uid + "|", 0), 0u) << lines[i];
  }
  // And this process, opening the keychain afresh, sees the same.
  VMLoginDataManager here;
  EXPECT_EQ(uids(here.datasource()), (std::vector<std::string>{"2", "3", "4"}));
}

}  // namespace
