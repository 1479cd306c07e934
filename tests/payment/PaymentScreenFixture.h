// A device with a key window and a game root view controller, the platform simulator's payment
// sites on 127.0.0.1, a bundle declaring the URL scheme "abc", and a test delegate that plays the
// payment flow: it records each report in order, noting whether the screen was still up, and
// answers an Alipay result with the post-back to the service, as the flow does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base64.h"
#include "payment/VMPaymentConfig.h"
#include "payment/VMPaymentLoadingView.h"
#include "payment/VMPaymentLogger.h"
#include "payment/VMPaymentViewController.h"
#include "platform/DeviceProfile.h"
#include "platform/HTTPTransfer.h"
#include "platform/Home.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSNotificationCenter.h"
#include "platform/Plist.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/UIKit.h"
#include "platform/UITap.h"
#include "platform/UIWebView.h"
#include "platform/kits/AlipaySDK.h"
#include "platform/kits/KitEvents.h"
#include "platform/kits/WeChatPay.h"
#include "sim/Simulator.h"
#include "support/LogCapture.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

namespace paymenttest {

using platform::Value;

// Puts a real payment screen in front of local simulator sites and records what it reports. A test
// calls show(), which wires a new screen to the delegate and puts it up in one of three ways, then
// drives the main run loop through waitForPage() or runUntil() until a page, report or log line
// arrives. The delegate appends each report to a list of strings that tests compare in order. The
// fixture owns both screen and delegate, while the delegate sees the screen only through a weak
// pointer. Platform services are shared singletons, so both SetUp and TearDown reset them.
struct FlowDelegate : VMPaymentViewControllerDelegate {
  std::vector<std::string> events;
  std::vector<Value> alipayResults;
  std::weak_ptr<VMPaymentViewController> screen;
  std::function<bool()> screenShown;
  std::string postBackURL;
  // Left empty, this equals no selector, so respondsToSelector answers true for everything;
  // setting it takes away exactly one operation.
  std::optional<Selector> lacks;  // an operation this delegate does not implement

  bool respondsToSelector(Selector s) const override { return s != lacks; }

  // Records the result first and posts back second, so the "alipay" event comes before any report
  // that the post-back leads to.
  void didWebFinishedPaymentWithDic(const Value& dic) override {
    alipayResults.push_back(dic);
    events.push_back("alipay " + dic.stringFor("resultStatus").value_or(""));
    // The flow's post-back: "resultCode=" and the Base64 of the three result members.
    std::string status = dic.stringFor("resultStatus").value_or("");
    // Absent members become empty text. A status of 9000 with no memo and a result of x gives
    // resultStatus={9000};memo={};result={x}.
    std::string text = "resultStatus={" + status + "};memo={" + dic.stringFor("memo").value_or("") +
                       "};result={" + dic.stringFor("result").value_or("") + "}";
    VMPaymentLoadingView::removeIndicatorView();
    auto request = platform::NSURLRequest::requestWithURL(postBackURL);
    request.setHTTPMethod("POST");
    request.setHTTPBody("resultCode=" + cocos2d::base64EncodeString(text));
    // Nothing is posted if the screen has already been released. The status also goes along as a
    // number, and an empty one becomes 0.
    if (auto vc = screen.lock()) vc->loadWebViewWithFinishedURL(request, std::atoi(status.c_str()));
  }
  // The dictionary must hold messageCode, since the lookup is dereferenced unchecked. Code 9000
  // with 支付成功 while the screen is up is recorded as "result 9000 支付成功 (shown)".
  void didFinishedPaymentWithResult(const Value& r) override {
    events.push_back("result " + std::to_string(r.find("messageCode")->asInteger()) + " " +
                     r.stringFor("messageInfo").value_or("") + shownNote());
  }
  void viewControllerPaymentWithOption(const Value& o) override {
    events.push_back("option " + std::to_string(o.find("optionCode")->asInteger()) + " " +
                     o.stringFor("messageInfo").value_or("") + shownNote());
  }
  // Evaluated while the report is being delivered, so the note tells whether the screen was closed
  // before or after its delegate was told. Without a screenShown function the event text has no
  // suffix.
  std::string shownNote() const {
    if (!screenShown) return "";
    return screenShown() ? " (shown)" : " (gone)";
  }
};

// GoogleTest builds a new fixture object for each test, but the platform singletons outlive it. A
// derived fixture that overrides SetUp must call this one first, because the settings it would
// change are filled in here.
class PaymentScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::httpGlobalInit();
    testsupport::resetPlatform(testsupport::Clock::Real);
    ASSERT_TRUE(sim_.start()) << sim_.error();
    // The simulator must be running before its settings are copied; they are what send the code
    // under test to the local sites.
    for (const auto& [k, v] : sim_.settings()) platform::Settings::shared().set(k, v);
    // The sizes agree with each other: 320 x 568 points at scale 2 make 640 x 1136 pixels.
    platform::DeviceProfile::current().merge(*platform::parseJson(
        R"({"screen": {"width": 320, "height": 568, "scale": 2, "modeWidth": 640,
            "modeHeight": 1136}})"));
    ASSERT_TRUE(platform::Home::current().setRoot(home_.path()));
    platform::UIApplication::sharedApplication().reset();
    platform::UIAlertView::reset();
    platform::AlipaySDK::defaultService().reset();
    platform::WeChatPayMerchantClient::reset();
    VMPaymentConfig::sharedInstance().setIsSandBox(false);
    VMPaymentLoadingView::removeIndicatorView();
    VMPaymentLoadingView::sharedInstance()->setLoadingMessage(std::nullopt);
    VMPaymentLogger::reset();
    VMPaymentLogger::setDebug(0, "paymentlog");
    setBundle(false);
    logs_.emplace();

    window_ = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen().bounds());
    game_ = std::make_shared<platform::UIViewController>();
    window_->setRootViewController(game_);
    window_->makeKeyAndVisible();
    flow_ = std::make_shared<FlowDelegate>();
    // show() hands this same address to the screen as its Alipay callback, so the delegate's
    // post-back and the screen agree on it.
    flow_->postBackURL = sim_.url(sim::Site::AlipayCallback, "/sdk/alipay_callback.aspx");
  }

  void TearDown() override {
    VMPaymentLoadingView::removeIndicatorView();
    // Flushed while the capture still exists, so that pending lines have somewhere to go before
    // logs_ is dropped.
    VMPaymentLogger::flush();
    logs_.reset();
    screen_.reset();
    window_.reset();
    game_.reset();
    platform::UIApplication::sharedApplication().reset();
    platform::UIAlertView::reset();
    platform::RunLoop::main().reset();
    sim_.stop();
    platform::Settings::shared().clear();
    platform::DeviceProfile::current().reset();
    VMPaymentLogger::reset();
  }

  // A bundle declaring the URL scheme "abc", with or without a styling list.
  void setBundle(bool styled, const std::string& titleFont = "20",
                 const std::string& buttonColor = "FF0000") {
    // The scheme list starts with a number on purpose of the lookup's edge case: an entry that is
    // not a string has to be passed over, and "abc" is the scheme that an Alipay order then
    // carries.
    testsupport::writeFile(bundle_ / "Info.plist", platform::writePlistXml(*platform::parseJson(R"({
        "CFBundleIdentifier": "com.example.star",
        "CFBundleURLTypes": [{"CFBundleURLSchemes": [7, "abc", "def"]}]})")));
    std::error_code ec;
    // SetUp has already written an unstyled bundle and a test may call this again, so a list left
    // by an earlier styled call must go. The error_code overload reports failure without throwing.
    std::filesystem::remove(bundle_ / "VMPaymentConfig.plist", ec);
    if (styled) {
      Value list = Value::Dictionary{};
      list.set("paymentInterface", Value::Dictionary{{"navigationTitleFont", titleFont},
                                                     {"navigationButtonTitleColor", buttonColor},
                                                     {"navigationTintColor", "102030"},
                                                     {"navigationTitleColor", "FFF"}});
      testsupport::writeFile(bundle_ / "VMPaymentConfig.plist", platform::writePlistXml(list));
    }
    // Loaded last, once both files are in their final state.
    ASSERT_TRUE(platform::NSBundle::main().load(bundle_.path()));
  }

  std::string rechargeURL() const {
    return sim_.url(sim::Site::Recharge,
                    "/pay/index.aspx?goodsName=gems&proName=gems60&price=6&userId=u1");
  }

  // Makes the screen the flow would and shows it by `showType`.
  std::shared_ptr<VMPaymentViewController> show(long showType) {
    // Request, callback, delegate and show type are all set before the screen is presented, pushed
    // or asked for its view.
    screen_ = std::make_shared<VMPaymentViewController>();
    screen_->setRequestURL(platform::NSURLRequest::requestWithURL(rechargeURL()));
    screen_->setAlipayCallbackURL(flow_->postBackURL);
    screen_->setDelegate(flow_);
    screen_->setShowType(showType);
    flow_->screen = screen_;
    // The screenShown functions live in flow_, so a strong pointer here would keep the screen
    // alive after it closes.
    std::weak_ptr<VMPaymentViewController> weak = screen_;
    if (showType == 0) {
      auto nav = std::make_shared<platform::UINavigationController>(screen_);
      game_->presentViewController(nav, true);
      flow_->screenShown = [this] { return game_->presentedViewController() != nullptr; };
    } else if (showType == 2) {
      // The pushed case needs a controller underneath, so that popping the screen leaves base_ on
      // top and screenShown turns false.
      base_ = std::make_shared<platform::UIViewController>();
      auto nav = std::make_shared<platform::UINavigationController>(base_);
      game_->presentViewController(nav, false);
      nav->pushViewController(screen_, true);
      flow_->screenShown = [nav, weak] { return nav->topViewController() == weak.lock(); };
    } else {
      // Any show type other than 0 and 2 lands here: the screen's view sits directly in the game's
      // view and counts as shown while it has a superview.
      game_->view()->addSubview(screen_->view());
      flow_->screenShown = [weak] {
        auto s = weak.lock();
        return s && s->view()->superview() != nullptr;
      };
    }
    return screen_;
  }

  // Runs the main loop until the web view has a page and is not loading.
  void waitForPage(const std::string& urlPart) {
    // Needs an earlier show(). A timeout is a fatal failure, which returns from this helper but
    // not from the calling test.
    auto web = screen_->paymentWebView();
    bool ok = platform::RunLoop::main().runUntil(
        [&] {
          auto page = web->currentPageURL();
          // Both conditions matter: the address alone could match during a load, and an idle view
          // could still be on the previous page.
          return !web->isLoading() && page && page->find(urlPart) != std::string::npos;
        },
        30);
    ASSERT_TRUE(ok) << "page " << urlPart << " not loaded; at "
                    << web->currentPageURL().value_or("none");
  }
  // A timeout only returns false, so callers must assert the result.
  bool runUntil(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(done, 30);
  }

  // The events-feed handlers' ways in.
  bool tap(const std::string& title) { return platform::tapControlTitled(title); }
  void pageNavigate(const std::string& url) { platform::frontWebView()->navigateFromPage(url); }

  // True only when both bar buttons are enabled; both must exist, as neither pointer is checked.
  bool buttonsEnabled() {
    auto& item = screen_->navigationItem();
    return item.leftBarButtonItem->enabled && item.rightBarButtonItem->enabled;
  }
  std::vector<std::string> logs() {
    // Flushing first lets logged() serve as a polling condition inside runUntil().
    VMPaymentLogger::flush();
    return logs_ ? logs_->lines() : std::vector<std::string>{};
  }
  bool logged(const std::string& part) {
    for (const auto& l : logs())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // Members are destroyed in reverse order, so the simulator and temporary directories outlast the
  // screen, delegate and windows declared below them.
  sim::Simulator sim_;
  testsupport::TempDir home_, bundle_;
  std::shared_ptr<platform::UIWindow> window_;
  std::shared_ptr<platform::UIViewController> game_, base_;
  std::shared_ptr<FlowDelegate> flow_;
  std::shared_ptr<VMPaymentViewController> screen_;
  // From SetUp to TearDown only.
  std::optional<testsupport::LogCapture> logs_;
};

}  // namespace paymenttest
