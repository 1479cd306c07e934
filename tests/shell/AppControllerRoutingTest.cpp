// URLs opened by other apps, routed by the application delegate; the remote-notification
// operations and the push client's answers; the push and sharing registrations at launch.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/LuaEngine.h"
#include "platform/Home.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/kits/AlipaySDK.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/WeChatPay.h"
#include "shell/AppController.h"
#include "shell/KitConfiguration.h"
#include "shell/StartupTrace.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

namespace {

using platform::ShareKit;
using platform::Value;

// Log lines, kept while the object lives.
class LogCapture {
 public:
  LogCapture() {
    previous_ = platform::setLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { platform::setLogSink(previous_); }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::string all() {
    std::string s;
    for (const auto& l : lines()) s += l + "\n";
    return s;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  platform::LogSink previous_;
};

enum class Target { QuickLogin, PaymentReturn, Share };

const char* name(Target t) {
  switch (t) {
    case Target::QuickLogin:
      return "quick login";
    case Target::PaymentReturn:
      return "payment return";
    case Target::Share:
      return "sharing kit";
  }
  return "?";
}

// A controller whose two service targets record what they get and give a chosen answer.
class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShareKit::shared().reset();
    controller_.routes.quickLogin = [this](const std::string& url,
                                           const std::optional<std::string>& source) {
      calls_.push_back({Target::QuickLogin, url, source});
      return answer_;
    };
    controller_.routes.paymentReturn = [this](const std::string& url) {
      calls_.push_back({Target::PaymentReturn, url, std::nullopt});
      return answer_;
    };
  }
  void TearDown() override { ShareKit::shared().reset(); }

  // Which target got the URL: exactly one of the three, with the URL unchanged.
  Target routedTo(const std::string& url) {
    auto shared = ShareKit::shared().handedURLs();
    EXPECT_EQ(calls_.size() + shared.size(), 1u) << url;
    if (!shared.empty()) {
      EXPECT_EQ(shared[0].url, url);
      return Target::Share;
    }
    if (calls_.empty()) return Target::Share;
    EXPECT_EQ(calls_[0].url, url);
    return calls_[0].target;
  }
  void clear() {
    calls_.clear();
    ShareKit::shared().reset();
  }

  struct Call {
    Target target;
    std::string url;
    std::optional<std::string> source;
  };
  AppController controller_;
  std::vector<Call> calls_;
  bool answer_ = false;
};

TEST_F(RoutingTest, WithoutSourceTheUrlPrefixChoosesTheTarget) {
  struct Case {
    const char* url;
    Target target;
  } cases[] = {
      // The login scheme wins even though the Alipay client's name comes later in the text.
      {"vm1297042507://option=login&from=com.alipay.iphoneclient", Target::QuickLogin},
      {"com.alipay.iphoneclient://safepay/?%7B%7D", Target::PaymentReturn},
      {"com.velmora.starfold://option=login", Target::QuickLogin},
      {"com.velmora.ironmarch://option=login", Target::QuickLogin},
      {"com.velmora.ironmarchhd://x", Target::QuickLogin},  // a prefix, not a scheme
      {"VM1297042507://option=login", Target::Share},       // case-sensitive
      {"Com.Alipay.IphoneClient://safepay/", Target::Share},
      {"x-vm1297042507://option=login", Target::Share},
      {"wx3e51c7a09f4b2d86://oauth?code=1", Target::Share},
      {"", Target::Share},
  };
  for (const auto& c : cases) {
    clear();
    LogCapture log;
    controller_.applicationHandleOpenURL(c.url);
    EXPECT_STREQ(name(routedTo(c.url)), name(c.target)) << c.url;
    if (!calls_.empty()) {
      EXPECT_EQ(calls_[0].source, std::nullopt) << c.url;
    }
    auto shared = ShareKit::shared().handedURLs();
    if (!shared.empty()) {
      EXPECT_FALSE(shared[0].withSource);
      EXPECT_TRUE(shared[0].hadWeChatDelegate);
    }
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(-\[AppController application:handleOpenURL:\],\d+)")))
        << lines[0];
  }
}

TEST_F(RoutingTest, WithSourceTheSourceApplicationChoosesTheTarget) {
  struct Case {
    const char* url;
    std::optional<std::string> source;
    Target target;
  } cases[] = {
      // The Alipay client wins whatever the URL says.
      {"vm1297042507://option=login", "com.alipay.iphoneclient", Target::PaymentReturn},
      {"anything://x", "vm1297042507", Target::QuickLogin},
      {"vm1297042507://option=login", "com.velmora.starfold", Target::QuickLogin},
      {"vm1297042507://option=login", "com.velmora.ironmarch", Target::QuickLogin},
      // Not in the table, however close: equality, not a prefix, and case-sensitive.
      {"vm1297042507://option=login", "com.velmora.vmironmarch", Target::Share},
      {"vm1297042507://option=login", "com.velmora.ironmarch.hd", Target::Share},
      {"com.alipay.iphoneclient://safepay/", "COM.ALIPAY.IPHONECLIENT", Target::Share},
      {"com.alipay.iphoneclient://safepay/", "", Target::Share},
      // No source matches nothing, even for a URL the other table would route.
      {"com.alipay.iphoneclient://safepay/", std::nullopt, Target::Share},
      {"vm1297042507://option=login", std::nullopt, Target::Share},
  };
  const Value annotation(Value::Dictionary{{"k", Value("v")}});
  for (const auto& c : cases) {
    clear();
    LogCapture log;
    controller_.applicationOpenURL(c.url, c.source, annotation);
    Target got = routedTo(c.url);
    EXPECT_STREQ(name(got), name(c.target)) << c.url << " from " << c.source.value_or("(none)");
    if (got == Target::QuickLogin) {
      EXPECT_EQ(calls_[0].source, c.source);
    }
    auto shared = ShareKit::shared().handedURLs();
    if (!shared.empty()) {
      EXPECT_TRUE(shared[0].withSource);
      EXPECT_EQ(shared[0].sourceApplication, c.source);
      EXPECT_EQ(shared[0].annotation, annotation);
      EXPECT_TRUE(shared[0].hadWeChatDelegate);
    }
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(R"(-\[AppController application:openURL:sourceApplication:annotation:\],\d+)")))
        << lines[0];
    EXPECT_EQ(lines[1], "sa:" + c.source.value_or("(null)"));
  }
}

TEST_F(RoutingTest, TheChosenTargetsAnswerIsReturned) {
  for (bool answer : {true, false}) {
    answer_ = answer;
    EXPECT_EQ(controller_.applicationHandleOpenURL("vm1297042507://x"), answer);
    EXPECT_EQ(controller_.applicationHandleOpenURL("com.alipay.iphoneclient://x"), answer);
    EXPECT_EQ(controller_.applicationOpenURL("x://y", "com.velmora.ironmarch", Value()), answer);
    EXPECT_EQ(controller_.applicationOpenURL("x://y", "com.alipay.iphoneclient", Value()), answer);
  }
  // The sharing kit says YES only for a scheme of one of its connectors.
  ShareKit::shared().connectSinaWeibo("60419352", "s", "https://example.invalid/");
  ShareKit::shared().connectWeChatSession("wx3e51c7a09f4b2d86", "s");
  EXPECT_TRUE(controller_.applicationHandleOpenURL("wb60419352://response?id=1"));
  EXPECT_TRUE(
      controller_.applicationOpenURL("wx3e51c7a09f4b2d86://oauth", "com.tencent.xin", Value()));
  EXPECT_FALSE(controller_.applicationHandleOpenURL("wb60419353://response"));
  EXPECT_FALSE(controller_.applicationOpenURL("other://x", "com.tencent.xin", Value()));
}

TEST_F(RoutingTest, PushAnswersLogTheKeysOfTheirDataNotTheValues) {
  const Value data(Value::Dictionary{{"channel_id", Value("CHANNEL-CANARY-77")},
                                     {"user\nid", Value("USER-CANARY-88")}});
  LogCapture log;
  controller_.requestSucceeded("bind", data);
  controller_.requestFailed("bind", 30607, data);
  controller_.notificationReceived(data);
  controller_.notificationReceived(Value());
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"(channel_id, user\\nid)", "(channel_id, user\\nid)",
                                      "(channel_id, user\\nid)", "(null)"}));
}

// The controller's own targets: the Alipay client's return reaches the Alipay client's result
// processing through the payment service, by either entry point.
TEST(RoutingServiceTest, AlipayReturnReachesTheAlipayClient) {
  auto& alipay = platform::AlipaySDK::defaultService();
  alipay.reset();
  ShareKit::shared().reset();
  AppController controller;
  const std::string fromSource = "vm1297042507://safepay/?not-json";
  const std::string byPrefix = "com.alipay.iphoneclient://safepay/?not-json";
  EXPECT_TRUE(controller.applicationOpenURL(fromSource, "com.alipay.iphoneclient", Value()));
  EXPECT_TRUE(controller.applicationHandleOpenURL(byPrefix));
  EXPECT_EQ(alipay.processedURLs(), (std::vector<std::string>{fromSource, byPrefix}));
  EXPECT_TRUE(ShareKit::shared().handedURLs().empty());
  alipay.reset();
}

// The stand-ins and the controller together, from a real launch.
TEST(RoutingLaunchTest, RegistrationsAtLaunchAndRemoteNotifications) {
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

TEST(KitConfigurationTest, DefaultsAndOverrides) {
  auto& settings = platform::Settings::shared();
  settings.clear();
  ShareKeys d = shareKeysFromSettings();
  EXPECT_EQ(d.shareAppKey, "7c4f19e2a06d");
  EXPECT_EQ(d.weiboAppKey, "60419352");
  EXPECT_EQ(d.weiboAppSecret, "b5e8a2c71d0f6394e7a8b2c5d1f06e3a");
  EXPECT_EQ(d.weiboRedirectURL.rfind("https://", 0), 0u);
  EXPECT_EQ(d.wechatAppID, "wx3e51c7a09f4b2d86");
  EXPECT_EQ(d.wechatAppSecret, "e1f4096ad3b27c58e9a0f1d6c3b4a295");
  for (const char* key : {"share.appKey", "weibo.appKey", "weibo.appSecret", "weibo.redirectURL",
                          "wechat.appID", "wechat.appSecret"})
    settings.set(key, std::string("v-") + key);
  ShareKeys o = shareKeysFromSettings();
  EXPECT_EQ(o.shareAppKey, "v-share.appKey");
  EXPECT_EQ(o.weiboAppKey, "v-weibo.appKey");
  EXPECT_EQ(o.weiboAppSecret, "v-weibo.appSecret");
  EXPECT_EQ(o.weiboRedirectURL, "v-weibo.redirectURL");
  EXPECT_EQ(o.wechatAppID, "v-wechat.appID");
  EXPECT_EQ(o.wechatAppSecret, "v-wechat.appSecret");
  settings.clear();
}

}  // namespace
