// The push and sharing registrations at launch, and the remote-notification operations, from a
// real launch of the application delegate with the kits' stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/LuaEngine.h"
#include "platform/Home.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/WeChatPay.h"
#include "shell/AppController.h"
#include "shell/StartupTrace.h"
#include "support/LogCapture.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

namespace {

using platform::ShareKit;
using platform::Value;
using testsupport::LogCapture;

// The stand-ins and the controller together, from a real launch.
TEST(AppControllerRoutingLaunchTest, RegistrationsAtLaunchAndRemoteNotifications) {
  testsupport::resetPlatform(testsupport::Clock::Real);
  testsupport::TempDir bundle, home;
  testsupport::writeFile(bundle / "src/main.lua", "x = 1");
  ASSERT_TRUE(platform::Home::current().setRoot(home.path()));
  cocos2d::FileUtils::getInstance()->setSearchPaths({bundle.path().string()});
  auto& settings = platform::Settings::shared();
  settings.set("share.appKey", "SHAREKEY-CANARY");
  settings.set("wechat.appSecret", "WXSECRET-CANARY");
  platform::PushKit::shared().reset();
  ShareKit::shared().reset();

  LogCapture log;
  std::vector<std::string> steps;
  setStartupTraceObserver([&](const std::string& s) { steps.push_back(s); });
  std::vector<std::string> dispatched;
  auto* director = cocos2d::Director::getInstance();
  director->getEventDispatcher()->setDispatchObserver(
      [&](const std::string& n) { dispatched.push_back(n); });
  {
    AppController controller;
    EXPECT_TRUE(controller.applicationDidFinishLaunchingWithOptions());
    setStartupTraceObserver(nullptr);

    // Push registration before sharing registration, both before the script engine.
    auto at = [&](const char* s) {
      return std::find(steps.begin(), steps.end(), s) - steps.begin();
    };
    EXPECT_LT(at("account-configuration"), at("push-registration"));
    EXPECT_LT(at("push-registration"), at("sharing-registration"));
    EXPECT_LT(at("sharing-registration"), at("script-engine"));

    auto reg = platform::PushKit::shared().registration();
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->notificationTypes, 0);
    EXPECT_TRUE(reg->connect);
    EXPECT_TRUE(reg->hadDelegate);

    auto& share = ShareKit::shared();
    EXPECT_EQ(share.registeredAppKey(), "SHAREKEY-CANARY");
    auto connectors = share.connectors();
    ASSERT_EQ(connectors.size(), 3u);
    EXPECT_EQ(connectors[0].platform, "SinaWeibo");
    EXPECT_EQ(connectors[0].appKey, "60419352");
    EXPECT_EQ(connectors[0].appSecret, "b5e8a2c71d0f6394e7a8b2c5d1f06e3a");
    EXPECT_EQ(connectors[0].redirectURL, "https://ironmarch.velmora.com/");
    for (int i : {1, 2}) {
      EXPECT_EQ(connectors[i].platform, i == 1 ? "WeChatSession" : "WeChatTimeline");
      EXPECT_EQ(connectors[i].appKey, "wx3e51c7a09f4b2d86");
      EXPECT_EQ(connectors[i].appSecret, "WXSECRET-CANARY");
    }

    // The device token goes to the client, whose answer is logged by its keys alone.
    controller.applicationDidRegisterForRemoteNotificationsWithDeviceToken("\xde\xad\xbe\xef");
    EXPECT_EQ(platform::PushKit::shared().boundTokens(),
              std::vector<std::string>{"\xde\xad\xbe\xef"});
    controller.applicationDidFailToRegisterForRemoteNotificationsWithError(
        platform::NSError{"NSCocoaErrorDomain", 3010, "no push here"});

    // A notification goes to the client and reaches no script.
    dispatched.clear();
    Value userInfo(
        Value::Dictionary{{"aps", Value(Value::Dictionary{{"alert", Value("ALERT-CANARY")}})}});
    controller.applicationDidReceiveRemoteNotification(userInfo);
    EXPECT_EQ(platform::PushKit::shared().notifications(), std::vector<Value>{userInfo});
    for (int i = 0; i < 3; ++i) director->mainLoop();
    EXPECT_EQ(dispatched, std::vector<std::string>{});

    // The payment service hears of the foreground before any listener of the event runs.
    int before = platform::WeChatPayPlugin::foregroundNotices();
    int seen = -1;
    auto listener = director->getEventDispatcher()->addCustomEventListener(
        "event_come_to_foreground",
        [&](cocos2d::EventCustom*) { seen = platform::WeChatPayPlugin::foregroundNotices(); });
    controller.applicationDidEnterBackground();
    controller.applicationWillEnterForeground();
    EXPECT_EQ(seen, before + 1);
    director->getEventDispatcher()->removeEventListener(listener);
  }
  // A controller that has gone is not called back.
  platform::PushKit::shared().handleRemoteNotification(
      Value(Value::Dictionary{{"late", Value(1)}}));

  std::string all = log.all();
  EXPECT_NE(all.find("(device_token, error_code)"), std::string::npos) << all;
  EXPECT_NE(all.find("(aps)"), std::string::npos) << all;
  EXPECT_EQ(all.find("(late)"), std::string::npos) << all;
  for (const char* secret :
       {"SHAREKEY-CANARY", "WXSECRET-CANARY", "60419352", "b5e8a2c71d0f6394e7a8b2c5d1f06e3a",
        "wx3e51c7a09f4b2d86", "deadbeef", "ALERT-CANARY", "no push here"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;

  director->getEventDispatcher()->setDispatchObserver(nullptr);
  cocos2d::LuaEngine::destroyInstance();
  director->reset();
  settings.clear();
  platform::PushKit::shared().reset();
  ShareKit::shared().reset();
}

}  // namespace
