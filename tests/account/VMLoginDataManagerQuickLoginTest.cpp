// The companion quick login without a network: the hand-off, reading the return URL, and the
// signed form.
#include "account/DeviceFixture.h"
#include "account/VMLoginDataManager.h"
#include "account/VMLoginSDKCommon.h"
#include "platform/UIKit.h"

namespace {

using platform::Value;

class VMLoginDataManagerQuickLoginTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    platform::UIApplication::sharedApplication().reset();
    platform::UIAlertView::reset();
    // Anything sent by mistake goes nowhere off this machine.
    platform::Settings::shared().set("login.quickLoginURL", "http://127.0.0.1:9/none");
  }
  void TearDown() override {
    platform::UIAlertView::reset();
    platform::UIApplication::sharedApplication().reset();
    DeviceTest::TearDown();
  }
  void setURLTypes(const Value& types) {
    Value info = Value::Dictionary{};
    info.set("CFBundleIdentifier", "com.example.star");
    info.set("CFBundleURLTypes", types);
    ASSERT_TRUE(platform::writePlistFile(bundle / "Info.plist", info));
    ASSERT_TRUE(platform::NSBundle::main().load(bundle.path()));
  }
  static Value schemes(Value list) {
    Value type = Value::Dictionary{};
    type.set("CFBundleURLSchemes", std::move(list));
    return type;
  }
};

TEST_F(VMLoginDataManagerQuickLoginTest, FirstURLSchemeOfTheFirstURLType) {
  struct Case {
    const char* name;
    std::optional<Value> types;
    std::optional<std::string> scheme;
  } cases[] = {
      {"no types", std::nullopt, std::nullopt},
      {"empty list", Value(Value::Array{}), std::nullopt},
      {"first entry not a dictionary", Value(Value::Array{"vm1", schemes(Value::Array{"vm2"})}),
       std::nullopt},
      {"schemes not a list", Value(Value::Array{schemes("vm1")}), std::nullopt},
      {"only the first type counts",
       Value(Value::Array{Value(Value::Dictionary{}), schemes(Value::Array{"vm2"})}), std::nullopt},
      {"first text scheme", Value(Value::Array{schemes(Value::Array{3, "vm1297042507", "b"})}),
       "vm1297042507"},
  };
  for (const auto& c : cases) {
    if (c.types)
      setURLTypes(*c.types);
    else
      setInfo("com.example.star", "Star");
    EXPECT_EQ(VMLoginDataManager().respondsToUrl(), c.scheme) << c.name;
  }
}

TEST_F(VMLoginDataManagerQuickLoginTest, HandOffOpensTheCompanionOrTellsThePlayer) {
  setURLTypes(Value(Value::Array{schemes(Value::Array{"vm1297042507"})}));
  auto& app = platform::UIApplication::sharedApplication();
  VMLoginDataManager m;

  profile(R"({"installedSchemes": ["vmironmarch"]})");
  m.openIronmarch();
  EXPECT_EQ(app.openedURLs(),
            std::vector<std::string>{"VMIronmarch://option=login&appSchemes=vm1297042507"});
  EXPECT_TRUE(platform::UIAlertView::shownAlerts().empty());

  app.clearOpenedURLs();
  platform::DeviceProfile::current().reset();
  m.openIronmarch();
  EXPECT_TRUE(app.openedURLs().empty());
  auto alerts = platform::UIAlertView::shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "提示");
  EXPECT_EQ(alerts[0].message, "不能打开霜衡");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"取消"});
}

TEST_F(VMLoginDataManagerQuickLoginTest, ReturnURLItemsByPosition) {
  using R = VMQuickLoginReturn;
  struct Case {
    const char* name;
    const char* url;
    std::optional<R> items;
  } cases[] = {
      {"in place",
       "vm1297042507://option=login&accountID=10001&accountSession=abc&accountName=player",
       R{"login", "10001", "abc", "player"}},
      {"name before session",
       "vm1297042507://option=login&accountID=10001&accountName=player&accountSession=abc",
       R{"login", "10001", "", ""}},
      {"value holding '='", "vm://option=login&accountID=1&accountSession=a=b&accountName=n",
       R{"login", "1", "a=b", "n"}},
      {"encoded '&' cuts the value",
       "vm://option=login&accountID=1&accountSession=s&accountName=pl%26ayer",
       R{"login", "1", "s", "pl"}},
      {"decoded name", "vm://option=login&accountID=1&accountSession=s&accountName=%E7%8E%A9%20x",
       R{"login", "1", "s", "玩 x"}},
      {"read up to a second '://'",
       "vm://option=login&accountID=1&accountSession=s&accountName=n://x&y",
       R{"login", "1", "s", "n"}},
      {"other option", "vm://option=logout&accountID=1&accountSession=s&accountName=n",
       R{"logout", "1", "s", "n"}},
      {"nothing after '://'", "vm1297042507://", R{"", "", "", ""}},
      {"no '://'", "vm1297042507:option=login", std::nullopt},
      {"malformed escape", "vm://option=login&accountID=1%&accountSession=s&accountName=n",
       std::nullopt},
      {"not UTF-8", "vm://option=login&accountID=%FF&accountSession=s&accountName=n", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = VMLoginDataManager::readReturnURL(c.url);
    ASSERT_EQ(got.has_value(), c.items.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->option, c.items->option) << c.name;
    EXPECT_EQ(got->accountID, c.items->accountID) << c.name;
    EXPECT_EQ(got->accountSession, c.items->accountSession) << c.name;
    EXPECT_EQ(got->accountName, c.items->accountName) << c.name;
  }
}

TEST_F(VMLoginDataManagerQuickLoginTest, ReturnWithoutSchemeSeparatorKeepsTheLastAccountItems) {
  VMLoginDataManager m;
  m.quickLoginWithOpenURL("vm://option=logout&accountID=7&accountSession=s7&accountName=n7",
                          "com.velmora.ironmarch");
  EXPECT_EQ(m.accountID(), "7");
  m.quickLoginWithOpenURL("vm1297042507:nothing", std::nullopt);
  EXPECT_EQ(m.accountID(), "7");
  EXPECT_EQ(m.accountSession(), "s7");
  EXPECT_EQ(m.accountName(), "n7");
}

TEST_F(VMLoginDataManagerQuickLoginTest, FormEncodesEachValueAndSignsTheRawValues) {
  platform::Settings::shared().set("login.quickLoginAppKey", "ABCDEFGHIJKL0123456789ABCDEF0");
  VMLoginDataManager m;
  m.configSDkWithAppid(1297042507, true, true, false, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(m.quickLoginForm("192.168.1.23", "10001", "player", "abc"),
            "appId=1297042507&CurrentLoginIp=192.168.1.23&UcGameID=10001&acAccount=player"
            "&sessionid=abc&sing=" +
                VMLoginSDKCommon::md5("1297042507192.168.1.2310001playerabc"
                                      "ABCDEFGHIJKL0123456789ABCDEF0"));
  EXPECT_EQ(m.quickLoginForm("error", "1&x=2", "玩 家+", "s/=?"),
            "appId=1297042507&CurrentLoginIp=error&UcGameID=1%26x%3D2"
            "&acAccount=%E7%8E%A9%20%E5%AE%B6%2B&sessionid=s%2F%3D%3F&sing=" +
                VMLoginSDKCommon::md5("1297042507error1&x=2玩 家+s/=?"
                                      "ABCDEFGHIJKL0123456789ABCDEF0"));
}

TEST_F(VMLoginDataManagerQuickLoginTest, ServiceDefaultsAreHttps) {
  platform::Settings::shared().clear();
  EXPECT_EQ(kQuickLoginURL().rfind("https://", 0), 0u);
  EXPECT_NE(kQuickLoginURL().find("/oauth/OAuthToken.asmx/TelUserLogin"), std::string::npos);
  std::string key = quickLoginAppKey();
  ASSERT_EQ(key.size(), 29u);
  for (size_t i = 0; i < 12; ++i) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(key[i])));
  for (size_t i = 12; i < 29; ++i)
    EXPECT_NE(std::string("0123456789ABCDEF").find(key[i]), std::string::npos);
}

}  // namespace
