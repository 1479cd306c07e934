// --dump-skeleton through the gameshell binary: a skeleton and its atlas printed as JSON, or the
// run refused like any unusable input.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using testsupport::runGameshell;

namespace {

TEST(mainDumpSkeletonTest, DumpSkeletonPrintsJsonOrFails) {
  auto src = testsupport::sourceDir();
  auto r = runGameshell({"--dump-skeleton", (src / "demo/res/hero.skel").string(), "--atlas",
                         (src / "demo/res/hero.atlas").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{", 0), 0u);
  EXPECT_NE(r.out.find("\"bones\""), std::string::npos);
  r = runGameshell({"--dump-skeleton", "/nonexistent/hero.skel", "--atlas",
                    (src / "demo/res/hero.atlas").string()});
  EXPECT_EQ(r.exitCode, 2);  // refused like any unusable input
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(testsupport::hostMessages(r.err).find("/nonexistent/hero.skel"), std::string::npos)
      << r.err;
  r = runGameshell({"--dump-skeleton", (src / "demo/res/hero.skel").string(), "--atlas",
                    "/nonexistent/hero.atlas"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(testsupport::hostMessages(r.err).find("/nonexistent/hero.atlas"), std::string::npos)
      << r.err;
  r = runGameshell({"--dump-skeleton", "x.skel"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("gameshell:"), std::string::npos);
}

}  // namespace
