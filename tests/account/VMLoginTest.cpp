// The web login session in-process, with the login page served by the platform simulator on
// 127.0.0.1: the login result URL, openings, the no-network alerts, screen changes and load
// errors.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/DeviceFixture.h"
#include "account/VMLogin.h"
#include "account/VMLoginDataManager.h"
#include "account/VMLoginLoadingView.h"
#include "platform/Dispatch.h"
#include "platform/NSURLRequest.h"
#include "platform/Reachability.h"
#include "platform/UIKit.h"
#include "sim/Simulator.h"
#include "support/LocalHttpServer.h"

namespace {

using platform::NSURLRequest;

class VMLoginTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    realClockAndFreshScreen();
    platform::resetNetworkStatus();
    profile(R"({"network": {"status": "wifi"}, "systemVersion": "9.1"})");
    sim_ = std::make_unique<sim::Simulator>();
    ASSERT_TRUE(sim_->start()) << sim_->error();
    for (const auto& [key, value] : sim_->settings()) platform::Settings::shared().set(key, value);
    platform::Settings::shared().set("login.probeHost", "probe.example");
    resultURL_ = platform::Settings::shared().get("login.resultURL");
    ASSERT_FALSE(resultURL_.empty());
    window_ = showGameWindow();
    probe()->stopNotifier();
    VMLogin::login().reset();
    forbidInLogs("sim-login-token");
    forbidInLogs("T0KEN");
  }
  void TearDown() override {
    VMLogin::login().reset();
    VMLoginDataManager::shareManager().setResponse(nullptr);
    probe()->stopNotifier();
    platform::resetNetworkStatus();
    if (sim_) sim_->stop();
    platform::UIAlertView::reset();
    platform::UIApplication::sharedApplication().reset();
    DeviceTest::TearDown();
  }

  // Asking by the same host name gives the same monitor, which is how the tests can stop and watch
  // the one the session uses.
  static std::shared_ptr<platform::Reachability> probe() {
    return platform::Reachability::reachabilityWithHostName("probe.example");
  }

  struct Calls {
    int success = 0;
    int failure = 0;
    std::shared_ptr<VMLoginResult> result;
  };

  // Opens the page and waits for the opening's network verdict.
  std::shared_ptr<Calls> open() {
    // Held by a shared pointer because the session keeps the callbacks after open() has returned.
    auto calls = std::make_shared<Calls>();
    VMLogin::loadLoginViewWithSucess(
        [calls](std::shared_ptr<VMLoginResult> r) {
          ++calls->success;
          calls->result = std::move(r);
        },
        [calls](const platform::NSError&) { ++calls->failure; });
    // Stopping here keeps a monitor left running by an earlier opening from ending the wait at
    // once; it ends when this opening starts the monitor again, within 30 seconds.
    probe()->stopNotifier();
    EXPECT_TRUE(platform::RunLoop::main().runUntil([] { return probe()->notifying(); }, 30));
    return calls;
  }

  // Opens the page and waits until the login page has loaded: a result counts only from it.
  std::shared_ptr<Calls> openLoaded() {
    auto calls = open();
    auto web = VMLogin::login().vmWebView();
    EXPECT_TRUE(web);
    if (web) waitForPage(*web, platform::Settings::shared().get("login.pageURL"));
    return calls;
  }
  static void waitForPage(platform::UIWebView& web, const std::string& url) {
    EXPECT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return web.currentPageURL() == url && !web.isLoading(); }, 30))
        << "at " << web.currentPageURL().value_or("(none)");
  }

  bool navigate(const std::string& url) {
    auto web = VMLogin::login().vmWebView();
    // With the page closed the session has no view, so the spare one fills the reference the
    // delegate method needs.
    platform::UIWebView& view = web ? static_cast<platform::UIWebView&>(*web) : spare_;
    // Calls the delegate method directly, so the address is judged but not loaded. The return
    // value is the session's leave to go on with the navigation.
    return VMLogin::login().webViewShouldStartLoadWithRequest(
        view, NSURLRequest::requestWithURL(url), platform::UIWebViewNavigationTypeOther);
  }

  void settle() {
    // Main-queue tasks posted so far (change notices are judged there).
    bool done = false;
    // The main queue runs in order of posting, so this marker runs after the tasks already there.
    platform::dispatchMainAsync([&done] { done = true; });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&done] { return done; }, 30));
  }

  std::unique_ptr<sim::Simulator> sim_;
  std::string resultURL_;
  std::shared_ptr<platform::UIWindow> window_;
  platform::UIWebView spare_;
};

TEST_F(VMLoginTest, LoginResultURLs) {
  struct Case {
    const char* name;
    std::string suffix;  // after the login result address
    bool called;
    std::vector<std::string> fields;  // type uid uname token account accountid guestid mobileInfo
  };
  const std::vector<Case> cases = {
      {"guest",
       "?mod=callbackGuest&token=T0KEN&uid=7&username=P",
       true,
       {"LoginType_Quick_Visitor", "7", "P", "T0KEN", "", "", "7", "P"}},
      {"tl",
       "?mod=callbackTl&token=T0KEN&uid=7&username=P",
       true,
       {"LoginType_Tl", "7", "P", "T0KEN", "P", "7", "", ""}},
      {"unknown mod",
       "?mod=callbackOther&token=T0KEN&uid=7&username=P",
       true,
       {"", "7", "P", "T0KEN", "", "", "", ""}},
      {"lone question mark", "?", true, {"", "", "", "", "", "", "", ""}},
      {"items out of place",
       "?token=T0KEN&mod=callbackLogin&uid=7&username=P",
       true,
       {"", "7", "P", "", "", "", "", ""}},
      {"escaped ampersand cut after decoding",
       "?mod=callbackLogin&token=A%26B&uid=7&username=P",
       true,
       {"LoginType_Common", "", "", "A", "", "", "", ""}},
      {"escaped name",
       "?mod=callbackReg&token=T0KEN&uid=8&username=%E7%8E%A9",
       true,
       {"LoginType_Reg", "8", "玩", "T0KEN", "玩", "8", "", ""}},
      {"no question mark", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto calls = openLoaded();
    EXPECT_TRUE(navigate(resultURL_ + c.suffix));
    ASSERT_EQ(calls->success, c.called ? 1 : 0);
    EXPECT_EQ(calls->failure, 0);
    EXPECT_EQ(VMLogin::login().hasSuccessInfo(), !c.called);
    EXPECT_EQ(VMLogin::login().hasFailureError(), !c.called);
    // A success closes the page; an address without a query leaves it.
    EXPECT_EQ(VMLogin::login().vmWebView() == nullptr, c.called);
    if (!c.called) continue;
    const VMLoginResult& r = *calls->result;
    std::vector<std::string> got = {r.type(),    r.uid(),       r.uname(),   r.token(),
                                    r.account(), r.accountid(), r.guestid(), r.mobileInfo()};
    EXPECT_EQ(got, c.fields);
  }
}

TEST_F(VMLoginTest, OtherAddressesAreNotLoginResults) {
  std::string upper = resultURL_;
  upper.replace(upper.find("127.0.0.1"), 9, "127.0.0.1.");  // another host text
  std::string scheme = resultURL_;
  scheme.replace(0, 4, "HTTP");
  // Each address misses in one way: host, scheme, a longer path, a query that cannot be decoded,
  // and the login page itself. The success callback must still be held afterwards, so a later true
  // result can be delivered.
  for (const std::string& url :
       {upper + "?mod=callbackLogin&token=T0KEN&uid=7&username=P",
        scheme + "?mod=callbackLogin&token=T0KEN&uid=7&username=P",
        resultURL_ + "x?mod=callbackLogin&token=T0KEN&uid=7&username=P", resultURL_ + "?mod=%ZZ",
        sim_->url(sim::Site::LoginPage, "/sdk2/index.html")}) {
    SCOPED_TRACE(url);
    auto calls = open();
    navigate(url);
    EXPECT_EQ(calls->success, 0);
    EXPECT_TRUE(VMLogin::login().hasSuccessInfo());
  }
  // The letter case of the host counts.
  EXPECT_FALSE(VMLogin::recogniseLoginResult("http://LOGIN.example/oauth/loginSDK.aspx?mod=x",
                                             "http://login.example/oauth/loginSDK.aspx"));
  EXPECT_TRUE(VMLogin::recogniseLoginResult("http://login.example/oauth/loginSDK.aspx?mod=x",
                                            "http://login.example/oauth/loginSDK.aspx"));
}

TEST_F(VMLoginTest, SecondResultAndSecondOpening) {
  auto first = open();
  auto& center = platform::NSNotificationCenter::defaultCenter();
  size_t observers = center.observerCount();
  auto second = openLoaded();
  // The first pair is dropped uncalled, and the observations are not doubled.
  EXPECT_EQ(center.observerCount(), observers);
  auto web = VMLogin::login().vmWebView();
  ASSERT_TRUE(web);
  std::string url = resultURL_ + "?mod=callbackLogin&token=T0KEN&uid=7&username=P";
  EXPECT_TRUE(navigate(url));
  EXPECT_EQ(first->success + first->failure, 0);
  EXPECT_EQ(second->success, 1);
  // The page is closed and no callback is held: a second result, from the same login page,
  // calls nothing.
  ASSERT_EQ(VMLogin::login().vmWebView(), nullptr);
  EXPECT_TRUE(VMLogin::login().webViewShouldStartLoadWithRequest(
      *web, NSURLRequest::requestWithURL(url), platform::UIWebViewNavigationTypeOther));
  EXPECT_EQ(second->success, 1);
  EXPECT_EQ(first->success, 0);
}

// The result address reached from a page of another origin, by its link or its redirect, is an
// ordinary navigation; the login page's own navigations, direct or through its own redirect,
// still sign in.
TEST_F(VMLoginTest, OnlyTheLoginServicesPagesSignIn) {
  testsupport::LocalHttpServer other;
  const std::string attack = resultURL_ + "?mod=callbackLogin&token=ATTACKER&uid=666&username=M";
  other.server().Get("/foreign", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>foreign</body></html>", "text/html");
  });
  other.server().Get("/bounce", [attack](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(attack);
  });
  ASSERT_GT(other.start(), 0);
  const std::string origin = "http://127.0.0.1:" + std::to_string(other.port());
  const std::string ignored = "login result from a page of another origin ignored: " + origin;
  forbidInLogs("ATTACKER");
  forbidInLogs("/foreign");

  struct Case {
    const char* name;
    std::string from;  // the page shown when the result is navigated to; empty: the login page
    std::string to;    // what that page navigates to
  };
  const std::vector<Case> cases = {
      {"link of another origin's page", other.url("/foreign"), attack},
      {"redirect of another origin", "", other.url("/bounce")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto calls = openLoaded();
    auto web = VMLogin::login().vmWebView();
    ASSERT_TRUE(web);
    if (!c.from.empty()) {
      web->navigateFromPage(c.from);
      waitForPage(*web, c.from);
    }
    size_t lines = logLines().size();
    web->navigateFromPage(c.to);
    // Not a result: the view goes on to the address as to any page.
    waitForPage(*web, attack);
    EXPECT_EQ(calls->success, 0);
    EXPECT_TRUE(VMLogin::login().hasSuccessInfo());
    EXPECT_EQ(VMLogin::login().vmWebView(), web);
    std::vector<std::string> all = logLines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(lines), all.end()),
              std::vector<std::string>{ignored});
  }

  // The login page's own navigation, and its own redirect, sign in.
  auto calls = openLoaded();
  VMLogin::login().vmWebView()->navigateFromPage(resultURL_ +
                                                 "?mod=callbackLogin&token=T0KEN&uid=7&username=P");
  ASSERT_EQ(calls->success, 1);
  EXPECT_EQ(calls->result->uid(), "7");
  calls = openLoaded();
  VMLogin::login().vmWebView()->navigateFromPage(
      sim_->url(sim::Site::LoginPage, "/sdk2/signin?mod=callbackGuest"));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return calls->success == 1; }, 30));
  EXPECT_EQ(calls->result->type(), "LoginType_Quick_Visitor");
  EXPECT_EQ(VMLogin::login().vmWebView(), nullptr);
}

TEST_F(VMLoginTest, OpeningShowsThePageOverTheRootView) {
  open();
  auto web = VMLogin::login().vmWebView();
  ASSERT_TRUE(web);
  auto root = window_->rootViewController()->view();
  EXPECT_EQ(web->superview(), root);
  EXPECT_EQ(web->frame().width, 320);
  EXPECT_FALSE(web->opaque);
  EXPECT_FALSE(web->scrollView()->scrollEnabled);
  EXPECT_EQ(platform::frontWebView(), web);
  // The page loads from the login page address; its load takes the overlay away.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return web->currentPageURL().has_value() && !web->isLoading(); }, 30));
  EXPECT_EQ(*web->currentPageURL(), platform::Settings::shared().get("login.pageURL"));
  EXPECT_EQ(VMLoginLoadingView::sharedInstance()->superview(), nullptr);
  // The bridge's close request takes the view off screen and drops the callbacks.
  VMLogin::login().removeView(*web);
  EXPECT_EQ(web->superview(), nullptr);
  EXPECT_FALSE(VMLogin::login().hasSuccessInfo());
  EXPECT_EQ(VMLogin::login().vmWebView(), web);
}

TEST_F(VMLoginTest, NoNetworkAtOpeningClosesThePage) {
  // The status is set before opening, so the loss is found by the opening's own check and not by a
  // later change notice.
  profile(R"({"network": {"status": "none"}})");
  auto calls = open();
  auto shown = platform::UIAlertView::shownAlerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].title.has_value());
  EXPECT_EQ(shown[0].message, "当前为无网络状态，请检测网络设置。");
  EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"确定"});
  EXPECT_EQ(VMLogin::login().vmWebView(), nullptr);
  // The success callback is still held and the failure callback has not run, so no network at
  // opening is not reported to the caller as a failed login.
  EXPECT_TRUE(VMLogin::login().hasSuccessInfo());
  EXPECT_EQ(calls->failure, 0);
  EXPECT_EQ(VMLoginLoadingView::sharedInstance()->superview(), nullptr);
}

TEST_F(VMLoginTest, OneAlertPerLossOfNetwork) {
  // Other parts of the process watch their own hosts; only the probe host's monitor counts.
  auto other = platform::Reachability::reachabilityWithHostName("other.example");
  other->startNotifier();
  platform::Reachability::reachabilityForInternetConnection()->startNotifier();
  // Opened twice on purpose: a doubled observation would show two alerts for the single loss
  // below.
  open();
  open();
  ASSERT_TRUE(platform::UIAlertView::shownAlerts().empty());
  // The session's monitor and the two others change together, yet one alert is expected.
  platform::setNetworkStatusForAll(platform::NotReachable);
  settle();
  auto shown = platform::UIAlertView::shownAlerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "提示");
  EXPECT_EQ(shown[0].message, "当前为无网络状态，请检测网络设置。");
  auto alert = VMLogin::login().alert();
  ASSERT_TRUE(alert);
  // The page stays; a return of the network shows nothing; the next loss the same alert.
  EXPECT_TRUE(VMLogin::login().vmWebView());
  // A return and a new loss judged together still show the alert once.
  platform::setNetworkStatusForAll(platform::ReachableViaWiFi);
  // There is no settle() between the two changes, so both notices are judged when the status is
  // already NotReachable. The number of alerts goes from 1 to 2, not 3.
  platform::setNetworkStatusForAll(platform::NotReachable);
  settle();
  EXPECT_EQ(platform::UIAlertView::shownAlerts().size(), 2u);
  EXPECT_EQ(VMLogin::login().alert(), alert);
  // Once the page is closed the session no longer listens.
  platform::setNetworkStatusForAll(platform::ReachableViaWiFi);
  VMLogin::login().cleanWebView();
  platform::setNetworkStatusForAll(platform::NotReachable);
  settle();
  EXPECT_EQ(platform::UIAlertView::shownAlerts().size(), 2u);
  other->stopNotifier();
  platform::Reachability::reachabilityForInternetConnection()->stopNotifier();
}

TEST_F(VMLoginTest, ScreenChangesBySystemVersion) {
  struct Case {
    const char* version;
    bool statusBarResizes;
  };
  // The versions lie on both sides of 8. Below it the layout call resizes the page (width 100) and
  // the status bar change leaves it alone; from 8.0 the layout call is ignored (320) and the
  // status bar change fits the page to the root view (480).
  for (const Case& c : {Case{"7.1", false}, Case{"8.0", true}, Case{"10.3.1", true}}) {
    SCOPED_TRACE(c.version);
    profile(std::string(R"({"systemVersion": ")") + c.version + "\"}");
    open();
    auto web = VMLogin::login().vmWebView();
    ASSERT_TRUE(web);
    VMLogin::layoutLoginSubViewsWithFrame({0, 0, 100, 50});
    EXPECT_EQ(web->frame().width, c.statusBarResizes ? 320 : 100);
    // A width of 10 matches neither root width, so it shows plainly whether the notice below
    // resized the page.
    web->setFrame({0, 0, 10, 10});
    window_->rootViewController()->view()->setFrame({0, 0, 480, 320});
    platform::UIApplication::sharedApplication().postStatusBarFrameChange();
    EXPECT_EQ(web->frame().width, c.statusBarResizes ? 480 : 10);
    window_->rootViewController()->view()->setFrame({0, 0, 320, 480});
  }
}

TEST_F(VMLoginTest, LoadErrorIsLoggedWithoutItsURL) {
  // A closed port: the load fails at once.
  sim_->stop();
  // The query carries the marker that SetUp() forbids in the logs, so the fixture also catches a
  // logged address by its token.
  platform::Settings::shared().set(
      "login.pageURL", sim_->url(sim::Site::LoginPage, "/sdk2/index.html") + "?token=T0KEN");
  open();
  auto web = VMLogin::login().vmWebView();
  ASSERT_TRUE(web);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 30));
  EXPECT_EQ(VMLoginLoadingView::sharedInstance()->superview(), nullptr);
  bool logged = false;
  for (const auto& line : logLines()) {
    if (line.find("login page load failed") != std::string::npos) logged = true;
    EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
  }
  EXPECT_TRUE(logged);
  // A failed load removes the overlay but does not close the page.
  EXPECT_TRUE(VMLogin::login().vmWebView());
}

TEST_F(VMLoginTest, TolvalinkAnswerGoesToThePendingLogin) {
  std::vector<platform::Value> answers;
  // Companion answers go to the data manager's callback, not to the pair given to
  // loadLoginViewWithSucess, so no page need be open here.
  VMLoginDataManager::shareManager().setResponse(
      [&answers](const platform::Value& v) { answers.push_back(v); });
  VMLogin::login().onAuthResponse(R"({"result": 1, "msg": "ok"})");
  // Text that is not JSON still reaches the callback, as a null value.
  VMLogin::login().onAuthResponse("not json");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].stringFor("msg"), "ok");
  EXPECT_TRUE(answers[1].isNull());
  // The callback stays for a later answer.
  EXPECT_TRUE(VMLoginDataManager::shareManager().response());
  EXPECT_TRUE(VMLogin::quickLoginWithOpenURL("other://x", std::nullopt));
}

}  // namespace
