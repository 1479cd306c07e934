// The payment log through the gameshell binary: a payment started on a home whose log path holds
// something other than a regular file writes nothing there, says so once, and the run ends as
// usual.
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
using testsupport::writeFile;

// Each case runs the real binary in a fresh home. Exit code, script output, error output and link
// target are checked together, so a log that blocked the run, swallowed the script's output or
// wrote through the link would each fail its own check.
TEST(VMPaymentLoggerHostTest, ASpecialFileAtTheLogPathHoldsUpNeitherThePaymentNorTheWayOut) {
  testsupport::TestBundle bundle;
  // The script prints after the payment call, so "asked" in the output shows that the call came
  // back to the script.
  writeFile(bundle / "src/main.lua",
            "SDKUtil:payment('{\"areaId\": \"3\", \"roleId\": 77, \"price\": 6, \"sdkUserId\": "
            "\"u1\", \"proName\": \"gems\", \"proId\": \"p60\"}')\nprint('asked')\n");
  struct Case {
    const char* name;
    std::function<void(const fs::path& log, const fs::path& elsewhere)> make;
    const char* reason;
  } cases[] = {
      {"a FIFO",
       [](const fs::path& log, const fs::path&) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link",
       [](const fs::path& log, const fs::path& elsewhere) {
         // The target starts empty, so a single byte written through the link shows up as a
         // non-zero size below.
         writeFile(elsewhere, "");
         fs::create_symlink(elsewhere, log);
       },
       "is a symbolic link"},
  };
  for (const auto& c : cases) {
    TempDir home;
    fs::path log = home / "Documents/paymentlog";
    // The folder has to exist first: neither mkfifo nor create_symlink makes parent folders.
    fs::create_directories(log.parent_path());
    c.make(log, home / "elsewhere");
    auto r = testsupport::runGameshell(
        {"--bundle", bundle.path().string(), "--home", home.path().string(), "--set",
         "payment.configURL=http://127.0.0.1:9/sdk/paysdk_callback.aspx", "--frames", "5",
         "--virtual-time"});
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, "asked\n") << c.name;
    std::istringstream err(r.err);
    // Counts whole lines that match exactly. A missing message, another path or another reason
    // gives 0, and a repeated message gives 2.
    int said = 0;
    for (std::string line; std::getline(err, line);)
      said += line == "payment log: cannot write " + log.string() + ": " + c.reason;
    EXPECT_EQ(said, 1) << c.name << "\n" << r.err;
    if (fs::exists(home / "elsewhere")) {
      EXPECT_EQ(fs::file_size(home / "elsewhere"), 0u) << c.name;
    }
  }
}

}  // namespace
