// config.json decides the orientation; anything but a boolean isLandscape keeps landscape.
#include <gtest/gtest.h>

#include "engine/FileUtils.h"
#include "platform/Log.h"
#include "platform/Trace.h"
#include "platform/UIKit.h"
#include "shell/rootview/RootViewController.h"
#include "shell/rootview/SimpleConfigParser.h"
#include "support/TestSupport.h"

namespace {

// Runs every config.json case through two paths: the controller asked directly, and a window that
// becomes key and asks it. Both tests write the file into a temporary directory, make that the
// search path and destroy the parser's shared instance, in this order before the first question,
// because the parser keeps what it read. Log lines are collected to see whether the file was
// reported as unreadable.
struct Case {
  const char* name;
  const char* config;  // null: no file
  // One bit per orientation, as in UIKit: 2 is portrait (1 << 1), and 24 is both landscape
  // directions (1 << 3 and 1 << 4).
  unsigned mask;
  bool autorotate;
  // Only text that fails to parse is logged; a missing file, an empty one and a value of the wrong
  // type fall back to landscape silently.
  int logLines;
};

class SimpleConfigParserTest : public ::testing::TestWithParam<Case> {};

TEST_P(SimpleConfigParserTest, OrientationFromConfig) {
  const Case& c = GetParam();
  testsupport::TempDir dir;
  // Null leaves the directory without a file, which is a different case from "", an empty file.
  if (c.config) testsupport::writeFile(dir / "config.json", c.config);
  cocos2d::FileUtils::getInstance()->setSearchPaths({dir.path().string()});
  std::vector<std::string> logs;
  platform::setLogSink([&](std::string_view l) { logs.emplace_back(l); });
  // An instance left from another case would answer with that case's orientation.
  SimpleConfigParser::destroyInstance();
  RootViewController vc;
  EXPECT_EQ(vc.supportedInterfaceOrientations(), c.mask);
  EXPECT_EQ(vc.shouldAutorotate(), c.autorotate);
  EXPECT_EQ(vc.supportedInterfaceOrientations(), c.mask);  // read once, answered again
  // Removed before the ASSERT, which can leave the function early; the sink refers to the local
  // vector.
  platform::setLogSink(nullptr);
  ASSERT_EQ(static_cast<int>(logs.size()), c.logLines);
  if (c.logLines) {
    EXPECT_EQ(logs[0].rfind(
                  "read json file " + (dir / "config.json").string() + " failed because of ", 0),
              0u)
        << logs[0];
  }
  if (c.mask == UIInterfaceOrientationMaskLandscape) {
    EXPECT_TRUE(vc.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_FALSE(vc.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
  } else {
    // The question about a single orientation is wider than the mask here: upside down is
    // accepted, though mask 2 holds only the upright bit.
    EXPECT_TRUE(
        vc.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    EXPECT_FALSE(vc.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight));
  }
  SimpleConfigParser::destroyInstance();
}

TEST_P(SimpleConfigParserTest, WindowBecomingKeyAsksForTheOrientations) {
  const Case& c = GetParam();
  testsupport::TempDir dir;
  if (c.config) testsupport::writeFile(dir / "config.json", c.config);
  cocos2d::FileUtils::getInstance()->setSearchPaths({dir.path().string()});
  std::vector<std::string> logs;
  std::vector<std::string> traced;
  platform::setLogSink([&](std::string_view l) { logs.emplace_back(l); });
  int id = platform::addTraceObserver([&](std::string_view kind, std::string_view detail) {
    if (kind == "orientations") traced.emplace_back(detail);
  });
  SimpleConfigParser::destroyInstance();
  auto window = std::make_shared<platform::UIWindow>(platform::CGRect{0, 0, 320, 480});
  window->setRootViewController(std::make_shared<RootViewController>());
  window->makeKeyAndVisible();
  platform::removeTraceObserver(id);
  platform::setLogSink(nullptr);
  // Comparing the whole vector also requires that the window asked exactly once.
  EXPECT_EQ(traced, std::vector<std::string>{
                        c.mask == UIInterfaceOrientationMaskLandscape ? "landscape" : "portrait"});
  EXPECT_EQ(static_cast<int>(logs.size()), c.logLines);  // read at launch, not left for later
  SimpleConfigParser::destroyInstance();
}

// The text "false" and the number 0 are not booleans, so neither turns landscape off. The names
// become part of the test names, where gtest allows no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleConfigParserTest,
    ::testing::Values(Case{"portrait", R"({"init_cfg":{"isLandscape":false}})", 2, false, 0},
                      Case{"landscape", R"({"init_cfg":{"isLandscape":true}})", 24, true, 0},
                      Case{"missing", nullptr, 24, true, 0}, Case{"empty", "", 24, true, 0},
                      Case{"notJson", "{init_cfg: nope", 24, true, 1},
                      Case{"text", R"({"init_cfg":{"isLandscape":"false"}})", 24, true, 0},
                      Case{"zero", R"({"init_cfg":{"isLandscape":0}})", 24, true, 0},
                      Case{"cfgNotObject", R"({"init_cfg":[false]})", 24, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
