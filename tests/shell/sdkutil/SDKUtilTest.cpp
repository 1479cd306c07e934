// The login half of the script class "SDKUtil" on a real LuaJIT state: the login page opened from a
// script, the login text after a login result, "login_data_refesh" in the next frame, and the
// argument tests of the bindings.
#include <memory>
#include <set>
#include <string>

#include "account/DeviceFixture.h"
#include "account/VMLogin.h"
#include "engine/Director.h"
#include "engine/tolua.h"
#include "platform/Json.h"
#include "platform/Reachability.h"
#include "platform/UIKit.h"
#include "platform/kits/ShareKit.h"
#include "shell/sdkutil/SDKUtil.h"
#include "shell/sdkutil/lua_sdk_util.h"
#include "sim/Simulator.h"
#include "support/LuaChunk.h"

namespace {

using platform::Value;

// Plays a login from a Lua script to the text that the script reads back, against a simulator that
// serves the login page. The script opens the page, signIn waits for it and hands the login object
// a result URL, the login text is stored at once, and the refresh event follows in the next frame.
// Login, Director, settings and login text are shared by the process, so set-up and tear-down both
// reset state. Further tests check which members the text has and which arguments the bindings
// accept.
std::set<std::string> keys(const Value& object) {
  std::set<std::string> out;
  if (const auto* d = object.dictionary()) {
    for (const auto& [k, v] : *d) {
      EXPECT_TRUE(v.isString()) << k;
      out.insert(k);
    }
  }
  return out;
}

class SDKUtilTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    realClockAndFreshScreen();
    cocos2d::Director::getInstance()->reset();
    // The login text is a global, and the first script expects it to be empty before any login.
    kLoginStr.clear();
    profile(R"({"network": {"status": "wifi"}})");
    sim_ = std::make_unique<sim::Simulator>();
    ASSERT_TRUE(sim_->start()) << sim_->error();
    // The simulator's settings exist only once it has started, and must be in place before a login
    // page is opened, because the page and result URLs are looked up there.
    for (const auto& [key, value] : sim_->settings()) platform::Settings::shared().set(key, value);
    window_ = showGameWindow();
    VMLogin::login().reset();
    cocos2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "login_data_refesh", [this](cocos2d::EventCustom*) { ++refreshes_; });

    L = luaL_newstate();
    luaL_openlibs(L);
    // tolua_open prepares tolua's tables in this Lua state, so it comes before the type and the
    // functions are registered.
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_sdk_util_reg_function(L);
    ASSERT_EQ(testsupport::openLuaPrelude(L), "");
    forbidInLogs("sim-login-token");
    // The token that the tests below sign in with; the first value is another one that must stay
    // out of the logs.
    forbidInLogs("T0KEN");
  }
  void TearDown() override {
    lua_close(L);
    VMLogin::login().reset();
    cocos2d::Director::getInstance()->reset();
    if (sim_) sim_->stop();
    kLoginStr.clear();
    platform::UIAlertView::reset();
    platform::UIApplication::sharedApplication().reset();
    DeviceTest::TearDown();
  }

  std::string run(const std::string& code) { return testsupport::runLua(L, code); }
  // run returns the error text of the chunk, so "" means that it ran and every eq and raises in it
  // held.
  void check(const std::string& code) { EXPECT_EQ(run(code), ""); }

  // The login page's navigation to the login result URL, once the page has loaded.
  bool signIn(const std::string& query) {
    auto web = VMLogin::login().vmWebView();
    // There is a web view only while a login page is open; without one there is nothing to sign in
    // to.
    if (!web) return false;
    std::string page = platform::Settings::shared().get("login.pageURL");
    // Waits for the configured page itself, not just for any finished load, for at most 30
    // seconds.
    if (!platform::RunLoop::main().runUntil(
            [&] { return web->currentPageURL() == page && !web->isLoading(); }, 30))
      return false;
    std::string url = platform::Settings::shared().get("login.resultURL") + query;
    // Calls the delegate method directly, as the web view would before following a link, so no
    // page has to produce the navigation. The result is the delegate's answer, and the tests
    // expect true for a login result.
    return VMLogin::login().webViewShouldStartLoadWithRequest(
        *web, platform::NSURLRequest::requestWithURL(url), platform::UIWebViewNavigationTypeOther);
  }

  void frame() { cocos2d::Director::getInstance()->mainLoop(); }

  std::unique_ptr<sim::Simulator> sim_;
  std::shared_ptr<platform::UIWindow> window_;
  lua_State* L = nullptr;
  int refreshes_ = 0;
};

TEST_F(SDKUtilTest, LoginFromScriptFillsTheLoginText) {
  check(R"lua(
    eq{got = SDKUtil:getLoginInfo(), want = "", what = "before any login"}
    eq{got = count(SDKUtil:openLogin()), want = 0, what = "openLogin gives nothing"}
  )lua");
  ASSERT_TRUE(VMLogin::login().vmWebView());
  EXPECT_TRUE(signIn("?mod=callbackLogin&token=T0KEN&uid=10001&username=player"));
  // The event comes with the next frame; the text is there already.
  EXPECT_EQ(refreshes_, 0);
  // The refresh count goes from 0 to 1 only here, which shows that the event is queued and not
  // raised inside the login call.
  frame();
  EXPECT_EQ(refreshes_, 1);

  std::string text;
  {
    // run gives back only an error text, so the value travels through a Lua global. It is copied
    // into a std::string before the pop, since Lua may free the string once the stack no longer
    // holds it.
    ASSERT_EQ(run("loginText = SDKUtil:getLoginInfo()"), "");
    lua_getglobal(L, "loginText");
    text = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  EXPECT_EQ(text, SDKUtil::getLoginInfo());
  EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
  auto login = platform::parseJson(text);
  ASSERT_TRUE(login);
  EXPECT_EQ(keys(*login),
            (std::set<std::string>{"type", "uid", "uname", "token", "login", "param"}));
  EXPECT_EQ(login->stringFor("type"), "LoginType_Common");
  EXPECT_EQ(login->stringFor("uid"), "10001");
  EXPECT_EQ(login->stringFor("uname"), "player");
  EXPECT_EQ(login->stringFor("token"), "T0KEN");
  EXPECT_EQ(login->stringFor("login"), "success");
  // "param" is a JSON text inside the JSON text, so it has to be parsed a second time.
  auto param = platform::parseJson(login->stringFor("param").value_or(""));
  ASSERT_TRUE(param);
  EXPECT_EQ(keys(*param), (std::set<std::string>{"logintype", "uid", "uname", "token", "login",
                                                 "account", "accountid", "guestid", "mobileinfo"}));
  EXPECT_EQ(param->stringFor("logintype"), "LoginType_Common");
  // One pair from the URL fills several members: username player is both uname and account, and
  // uid 10001 both uid and accountid.
  EXPECT_EQ(param->stringFor("account"), "player");
  EXPECT_EQ(param->stringFor("accountid"), "10001");
  // For an ordinary login guestid is present but empty, unlike an absent value, which would drop
  // the member.
  EXPECT_EQ(param->stringFor("guestid"), "");
  EXPECT_EQ(param->stringFor("login"), "success");

  // Logging out opens the page again and leaves the text until the next success.
  check(R"lua(
    eq{got = count(SDKUtil:openLogOut()), want = 0, what = "openLogOut gives nothing"}
  )lua");
  ASSERT_TRUE(VMLogin::login().vmWebView());
  EXPECT_EQ(SDKUtil::getLoginInfo(), text);
  EXPECT_TRUE(signIn("?mod=callbackGuest&token=T0KEN&uid=7&username=guest"));
  frame();
  // The count runs on from the first login, so 2 means one more refresh.
  EXPECT_EQ(refreshes_, 2);
  auto second = platform::parseJson(SDKUtil::getLoginInfo());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->stringFor("type"), "LoginType_Quick_Visitor");
  auto secondParam = platform::parseJson(second->stringFor("param").value_or(""));
  ASSERT_TRUE(secondParam);
  // A guest login puts the uid 7 into guestid and the user name into mobileinfo.
  EXPECT_EQ(secondParam->stringFor("guestid"), "7");
  EXPECT_EQ(secondParam->stringFor("mobileinfo"), "guest");
}

TEST_F(SDKUtilTest, AbsentValuesAreLeftOut) {
  // The fields are filled by position. The two empty texts are account and accountid, and both
  // stay in the result; the nullopt is guestid, and its member disappears.
  SDKLoginFields fields{"LoginType_Quick_Visitor", "7", "P", "T0KEN", "", "", std::nullopt, "P"};
  auto text = SDKUtil::loginText(fields);
  ASSERT_TRUE(text);
  auto login = platform::parseJson(*text);
  ASSERT_TRUE(login);
  auto param = platform::parseJson(login->stringFor("param").value_or(""));
  ASSERT_TRUE(param);
  EXPECT_EQ(keys(*param), (std::set<std::string>{"logintype", "uid", "uname", "token", "login",
                                                 "account", "accountid", "mobileinfo"}));
  EXPECT_EQ(param->stringFor("mobileinfo"), "P");

  // With every field absent but uid, the outer text still has login and param, which do not depend
  // on the fields.
  fields = {};
  fields.uid = "1";
  login = platform::parseJson(*SDKUtil::loginText(fields));
  ASSERT_TRUE(login);
  EXPECT_EQ(keys(*login), (std::set<std::string>{"uid", "login", "param"}));

  // A successful login always sends the refresh, and keeps its text.
  SDKUtil::loginSucceeded(fields);
  frame();
  EXPECT_EQ(refreshes_, 1);
  EXPECT_EQ(SDKUtil::getLoginInfo(), *SDKUtil::loginText(fields));
}

TEST_F(SDKUtilTest, BindingArguments) {
  // A call with a dot passes "{}" where the class is expected, so argument #1 is reported. nil and
  // numbers are taken as text, but a table is not. openAntiAddiction and the calls with "x" give
  // no result, while moreApi gives one, an empty text.
  check(R"lua(
    local E = "error in function 'SDKUtil'."
    for _, name in ipairs({"payment", "submitExtendData", "moreApi", "setPushInfo", "shareSDK"}) do
      raises(name .. " with a dot", "argument #1", SDKUtil[name], "{}")
      raises(name .. " with a table", "argument #2 is 'table'; 'string' expected", SDKUtil[name],
             SDKUtil, {})
      raises(name .. " error text", E, SDKUtil[name], SDKUtil, {})
      local ok = pcall(SDKUtil[name], SDKUtil, nil)
      eq{got = ok, want = true, what = name .. " with nil"}
    end
    -- Requests that are not JSON objects start nothing.
    eq{got = count(SDKUtil:payment("[]")), want = 0, what = "payment gives nothing"}
    eq{got = count(SDKUtil:payment(12)), want = 0, what = "payment takes a number"}
    eq{got = count(SDKUtil:shareSDK("[]")), want = 0, what = "shareSDK gives nothing"}
    eq{got = SDKUtil:moreApi("anything"), want = "", what = "moreApi"}
    eq{got = count(SDKUtil:moreApi("anything")), want = 1, what = "moreApi count"}
    eq{got = SDKUtil:getPushMessageInfo(), want = "", what = "getPushMessageInfo"}
    eq{got = count(SDKUtil:openAntiAddiction()), want = 0, what = "openAntiAddiction"}
    eq{got = count(SDKUtil:submitExtendData("x")), want = 0, what = "submitExtendData"}
    eq{got = count(SDKUtil:setPushInfo("x")), want = 0, what = "setPushInfo"}
    -- Functions without arguments test nothing.
    eq{got = SDKUtil.getLoginInfo(), want = "", what = "getLoginInfo with a dot"}
  )lua");
  // Neither payment nor share opened anything.
  EXPECT_EQ(VMLogin::login().vmWebView(), nullptr);
  // A refresh would arrive only with a frame, so the count is read after one.
  frame();
  EXPECT_EQ(refreshes_, 0);
}

// A text argument reaches the native side as a byte string: nil as "", a number as its text, and
// the bytes after a NUL kept, so a JSON object followed by them is refused as a whole.
TEST_F(SDKUtilTest, TextArgumentIsAByteString) {
  auto& kit = platform::ShareKit::shared();
  kit.reset();
  struct Case {
    const char* call;
    const char* logged;  // the request's log line (the log shows it up to a NUL)
    // Counts up over the whole table. The third and fourth rows log the same line, but only the
    // fourth shows a menu: the bytes after the NUL in the third are not visible in the log, yet
    // they stop the text from being a JSON object.
    size_t menus;        // share menus shown so far
  } cases[] = {
      {"SDKUtil:shareSDK(nil)", " areaId========== ", 0},
      {"SDKUtil:shareSDK(12)", " areaId========== 12", 0},
      {R"(SDKUtil:shareSDK('{"title":"t"}\0b'))", R"( areaId========== {"title":"t"})", 0},
      {R"(SDKUtil:shareSDK('{"title":"t"}'))", R"( areaId========== {"title":"t"})", 1},
  };
  for (const auto& c : cases) {
    // The number of lines so far is the index of the first line this call adds, and that line must
    // be the request's.
    size_t before = logLines().size();
    EXPECT_EQ(run(c.call), "") << c.call;
    auto lines = logLines();
    ASSERT_GT(lines.size(), before) << c.call;
    EXPECT_EQ(lines[before], c.logged) << c.call;
    EXPECT_EQ(kit.shownMenus().size(), c.menus) << c.call;
  }
  kit.reset();
}

}  // namespace
