// The engine behind a web view: the headless one unless the setting names one this build has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/UIWebView.h"

using namespace platform;

namespace {

TEST(WebViewEngineTest, HeadlessIsChosenByTheSetting) {
  Settings::shared().clear();
  EXPECT_STREQ(UIWebView().engineName(), "headless");
  Settings::shared().set("webview.engine", "mosaic");  // no such engine
  std::vector<std::string> logs;
  LogSink old = setLogSink([&](std::string_view line) { logs.emplace_back(line); });
  EXPECT_STREQ(UIWebView().engineName(), "headless");
  setLogSink(old);
  EXPECT_EQ(logs.size(), 1u);
  Settings::shared().clear();
}

}  // namespace
