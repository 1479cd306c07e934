// URLs opened by other apps, routed by the application delegate to the payment return, the quick
// login or the sharing kit; the push client's answers.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/kits/ShareKit.h"
#include "shell/AppController.h"
#include "support/LogCapture.h"

namespace {

using platform::ShareKit;
using platform::Value;
using testsupport::LogCapture;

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
class AppControllerRoutingTest : public ::testing::Test {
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

TEST_F(AppControllerRoutingTest, WithoutSourceTheUrlPrefixChoosesTheTarget) {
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

TEST_F(AppControllerRoutingTest, WithSourceTheSourceApplicationChoosesTheTarget) {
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

TEST_F(AppControllerRoutingTest, TheChosenTargetsAnswerIsReturned) {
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

TEST_F(AppControllerRoutingTest, PushAnswersLogTheKeysOfTheirDataNotTheValues) {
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

}  // namespace
