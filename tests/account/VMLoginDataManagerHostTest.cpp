// gameshell launched on a home whose former saved-accounts file is no regular file: the launch
// takes nothing from it, says so once and runs to its end (a FIFO there once froze it, a link to
// a device ended it out of memory).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(VMLoginDataManagerHostTest, AFormerAccountsFileOfAnotherKindNeitherHoldsUpNorEndsTheLaunch) {
  testsupport::TestBundle bundle;
  testsupport::writeFile(bundle / "src/main.lua", "print('up')\n");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const auto& c : cases) {
    TempDir home;
    fs::path legacy = home / "Library/Caches/test.plist";
    fs::create_directories(legacy.parent_path());
    c.make(legacy);
    auto r = testsupport::runGameshell({"--bundle", bundle.path().string(), "--home",
                                        home.path().string(), "--frames", "3", "--virtual-time"});
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "up\n") << c.name;
    std::istringstream err(r.err);
    int said = 0;
    for (std::string line; std::getline(err, line);)
      said += line == "saved accounts: test.plist not read: not a regular file";
    EXPECT_EQ(said, 1) << c.name << "\n" << r.err;
  }
}

}  // namespace
