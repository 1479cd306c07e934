// A simulated device per test: a fresh home directory (and so a fresh keychain), a bundle with
// its Info.plist, the default device profile, a main run loop on virtual time, and a log sink
// that also checks no identifier ever reaches a log line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/Home.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSNotificationCenter.h"
#include "platform/Plist.h"
#include "platform/RunLoop.h"
#include "platform/Security.h"
#include "platform/Settings.h"
#include "platform/UIAlertView.h"
#include "platform/UIKit.h"
#include "support/LogCapture.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

namespace devicetest {

inline constexpr const char kVendorId[] = "5D0C7A12-9B3E-4F61-8A2D-C47E19B0F365";

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::resetPlatform(testsupport::Clock::Virtual);
    profile(std::string(R"({"identifierForVendor": ")") + kVendorId + "\"}");
    ASSERT_TRUE(platform::Home::current().setRoot(home.path()));
    platform::SecKeychainReset();
    setInfo("com.example.star", "Star");
    logs_.emplace();
  }

  // For tests against real servers: the run loop on the real clock, no window and no alert
  // left from an earlier test.
  void realClockAndFreshScreen() {
    platform::RunLoop::main().setVirtualClock(false);
    platform::UIApplication::sharedApplication().reset();
    platform::UIAlertView::reset();
  }

  // The game's key window, 320x480, its root view controller showing a view of that size.
  static std::shared_ptr<platform::UIWindow> showGameWindow() {
    auto window = std::make_shared<platform::UIWindow>(platform::CGRect{0, 0, 320, 480});
    auto root = std::make_shared<platform::UIViewController>();
    root->setView(std::make_shared<platform::UIView>(platform::CGRect{0, 0, 320, 480}));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    return window;
  }

  void TearDown() override {
    std::vector<std::string> logged = logLines();
    logs_.reset();
    platform::SecKeychainReset();
    platform::RunLoop::main().reset();
    for (const auto& line : logged) {
      for (const auto& secret : secrets_) {
        EXPECT_EQ(lower(line).find(lower(secret)), std::string::npos) << "logged: " << line;
      }
    }
  }

  // Info.plist of the main bundle; an empty display name leaves the key out.
  void setInfo(const std::string& identifier, const std::string& displayName) {
    platform::Value info = platform::Value::Dictionary{};
    info.set("CFBundleIdentifier", identifier);
    if (!displayName.empty()) info.set("CFBundleDisplayName", displayName);
    ASSERT_TRUE(platform::writePlistFile(bundle / "Info.plist", info));
    ASSERT_TRUE(platform::NSBundle::main().load(bundle.path()));
  }

  static void profile(const std::string& json) {
    auto v = platform::parseJson(json);
    ASSERT_TRUE(v) << json;
    platform::DeviceProfile::current().merge(*v);
  }

  // Values that must never appear in a log line, in any letter case.
  void forbidInLogs(const std::string& value) { secrets_.push_back(value); }

  std::vector<std::string> logLines() {
    return logs_ ? logs_->lines() : std::vector<std::string>{};
  }

  static std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  }
  static std::string withoutDashes(std::string s) {
    std::erase(s, '-');
    return s;
  }

  testsupport::TempDir home;
  testsupport::TempDir bundle;

 private:
  // From SetUp to TearDown only.
  std::optional<testsupport::LogCapture> logs_;
  std::vector<std::string> secrets_ = {kVendorId, withoutDashes(kVendorId)};
};

}  // namespace devicetest
