// A real launch asks the root view controller for its orientations when the window becomes key,
// so "config.json" is read (and a broken one reported) at start-up.
#include <gtest/gtest.h>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

TEST(AppControllerOrientationTest, ConfigIsReadWhenTheWindowBecomesKey) {
  struct Case {
    const char* name;
    const char* config;  // null: no file
    const char* trace;
    bool logLine;
  } cases[] = {
      {"portrait", R"({"init_cfg":{"isLandscape":false}})", "trace: orientations portrait\n",
       false},
      {"missing", nullptr, "trace: orientations landscape\n", false},
      {"broken", "{init_cfg: nope", "trace: orientations landscape\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestBundle bundle;
    testsupport::TempDir home;
    testsupport::writeFile(bundle / "src/main.lua", "");
    if (c.config) testsupport::writeFile(bundle / "config.json", c.config);
    auto r = testsupport::runGameshell({"--bundle", bundle.path().string(), "--home",
                                        home.path().string(), "--virtual-time", "--trace",
                                        "--frames", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.trace), std::string::npos) << r.out;
    const std::string log = "read json file " + (bundle / "config.json").string() + " failed";
    const std::string all = r.out + r.err;
    EXPECT_EQ(all.find(log) != std::string::npos, c.logLine) << all;
    // Once: later questions get the same answer without reading again.
    EXPECT_EQ(all.find(log), all.rfind(log));
  }
}

}  // namespace
