// The recharge centre against the simulator's recharge, post-back and success pages, driven as
// the events feed drives it (taps by title, page navigations, the kits' reports).
#include "PaymentScreenFixture.h"
#include "support/LocalHttpServer.h"

namespace paymenttest {
namespace {

using Events = std::vector<std::string>;

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class VMPaymentViewControllerTest : public PaymentScreenTest {};

// The flow records each report together with whether the screen was still up. The order is part of
// the contract: the option arrives while the screen is shown, the result once it is gone.
TEST_F(VMPaymentViewControllerTest,
       CloseAfterTheLoadGivesUpTheOrderThenTheScreenGoesThenResultZero) {
  show(0);
  waitForPage("/pay/index.aspx");
  EXPECT_EQ(screen_->navigationItem().title, "充值中心");
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
  platform::UIApplication::sharedApplication().receiveMemoryWarning();
  ASSERT_TRUE(tap("关闭"));
  EXPECT_EQ(flow_->events, (Events{"option 1 放弃订单 (shown)", "result 0 支付未完成 (gone)"}));
  EXPECT_FALSE(tap("关闭"));  // nothing left to close
  // The entries start with a comma because the source file and line stand in front of it in the
  // console.
  for (const char* entry : {",VMPaymentViewController,webViewDidStartLoad页面开始加载",
                            ",VMPaymentViewController,webViewDidFinishLoad页面加载结束",
                            ",VMPaymentViewController,didReceiveMemoryWarningmemory warning"})
    EXPECT_TRUE(logged(entry)) << entry;
}

// The delegate is made to lack one method before the screen is shown. Closing must pass over that
// report and still deliver the result.
TEST_F(VMPaymentViewControllerTest, AReportTheDelegateLacksIsSkippedAndTheScreenStillCloses) {
  flow_->lacks = VMPaymentViewControllerDelegate::Selector::viewControllerPaymentWithOption;
  show(0);
  waitForPage("/pay/index.aspx");
  ASSERT_TRUE(tap("关闭"));
  EXPECT_EQ(flow_->events, (Events{"result 0 支付未完成 (gone)"}));
}

TEST_F(VMPaymentViewControllerTest, EachShowTypeGoesAwayItsOwnWay) {
  for (long type : {0L, 1L, 2L}) {
    flow_->events.clear();
    show(type);
    waitForPage("/pay/index.aspx");
    ASSERT_TRUE(tap("关闭")) << type;
    EXPECT_EQ(flow_->events, (Events{"option 1 放弃订单 (shown)", "result 0 支付未完成 (gone)"}))
        << type;
    // For types 0 and 1 the close alone leaves nothing presented. With type 2 the game's side
    // dismisses the navigation controller itself.
    if (type == 2) {
      game_->dismissViewControllerAnimated(false);  // the base navigation controller
    }
    EXPECT_EQ(game_->presentedViewController(), nullptr) << type;
  }
}

// The same button does two things: with an earlier page in the history it returns there and
// reports nothing, and on the first page it acts as the close button.
TEST_F(VMPaymentViewControllerTest, BackGoesBackInTheHistoryElseCloses) {
  show(0);
  waitForPage("/pay/index.aspx");
  pageNavigate(sim_.url(sim::Site::Recharge, "/pay/help.aspx"));
  waitForPage("/pay/help.aspx");
  ASSERT_TRUE(tap("返回"));
  waitForPage("/pay/index.aspx");
  EXPECT_TRUE(flow_->events.empty());
  ASSERT_TRUE(tap("返回"));  // the first page: the close
  EXPECT_EQ(flow_->events, (Events{"option 1 放弃订单 (shown)", "result 0 支付未完成 (gone)"}));
}

// Follows one payment from end to end: the marker starts the client and locks the screen, the
// report unlocks it and leads to the post-back, and the close then reports success.
TEST_F(VMPaymentViewControllerTest, AlipayRouteThroughReportAndPostBackEndsInSuccess) {
  show(0);
  waitForPage("/pay/index.aspx");
  pageNavigate(sim_.alipayMarkerURL("out_trade_no=\"N1\"&total_fee=\"6\""));
  // The list keeps the orders handed to the SDK, so its size shows whether a marker started a
  // payment. The order text must arrive exactly as it went into the marker.
  auto orders = platform::AlipaySDK::defaultService().payOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].orderString, "out_trade_no=\"N1\"&total_fee=\"6\"");
  EXPECT_EQ(orders[0].scheme, "abc");
  EXPECT_FALSE(buttonsEnabled());
  auto overlay = VMPaymentLoadingView::sharedInstance();
  EXPECT_TRUE(overlay->isShown());
  EXPECT_EQ(overlay->loadingLabel()->text, "正在支付");
  EXPECT_FALSE(tap("关闭"));  // disabled while the client works

  // A second payment marker while the first waits starts nothing.
  pageNavigate(sim_.alipayMarkerURL("out_trade_no=\"N2\""));
  EXPECT_EQ(platform::AlipaySDK::defaultService().payOrders().size(), 1u);
  EXPECT_TRUE(logged("alipay marker while a payment waits for its result, ignored"));

  EXPECT_EQ(platform::alipayResultEvent(R"({"resultStatus":"9000","memo":"","result":"ok"})"), "");
  // The report does not reach the flow within the call above, so the run loop has to turn until it
  // does.
  ASSERT_TRUE(runUntil([&] { return !flow_->alipayResults.empty(); }));
  waitForPage("/sdk/alipay_callback.aspx");
  auto postBack = sim_.requests(sim::Site::AlipayCallback, "/sdk/alipay_callback.aspx");
  ASSERT_EQ(postBack.size(), 1u);
  EXPECT_EQ(sim::decodeAlipayPostBack(postBack[0].body)->resultStatus, "9000");
  EXPECT_TRUE(buttonsEnabled());
  EXPECT_FALSE(overlay->isShown());
  // The stored code decides what the close reports: with 9000 it is option 2 and a successful
  // result, instead of option 1 and result 0.
  EXPECT_EQ(screen_->code(), 9000);
  ASSERT_TRUE(tap("关闭"));
  EXPECT_EQ(flow_->events,
            (Events{"alipay 9000", "option 2 返回游戏 (shown)", "result 9000 支付成功 (gone)"}));
}

// A status other than 9000 gives the buttons back and is stored, but no post-back page is loaded.
TEST_F(VMPaymentViewControllerTest, AlipayHandBackOtherThanSuccessLoadsNothing) {
  show(2);
  waitForPage("/pay/index.aspx");
  pageNavigate(sim_.alipayMarkerURL("o"));
  EXPECT_EQ(platform::alipayResultEvent(R"({"resultStatus":"6001","memo":"取消","result":""})"),
            "");
  ASSERT_TRUE(runUntil([&] { return !flow_->alipayResults.empty(); }));
  EXPECT_TRUE(buttonsEnabled());
  EXPECT_EQ(screen_->code(), 6001);
  EXPECT_FALSE(screen_->paymentWebView()->isLoading());
  EXPECT_TRUE(sim_.requests(sim::Site::AlipayCallback, "/sdk/alipay_callback.aspx").empty());
  // The report came back by URL: the route no longer waits, so a new marker pays again.
  pageNavigate(sim_.alipayMarkerURL("o2"));
  EXPECT_EQ(platform::AlipaySDK::defaultService().payOrders().size(), 2u);
  VMPaymentLoadingView::removeIndicatorView();  // as the flow's post-back does
  // The code passed here replaces the stored 6001, so the close reports 4000.
  screen_->loadWebViewWithFinishedURL(platform::NSURLRequest::requestWithURL(flow_->postBackURL),
                                      4000);
  ASSERT_TRUE(tap("关闭"));
  EXPECT_EQ(flow_->events, (Events{"alipay 6001", "option 2 返回游戏 (shown)",
                                   "result 4000 支付结果未知 (gone)"}));
}

// A failed payment leaves the stored code at 0, so a later close still counts as giving up the
// order.
TEST_F(VMPaymentViewControllerTest, WeChatPayFailureShowsAnAlertAndGivesTheButtonsBack) {
  show(0);
  waitForPage("/pay/index.aspx");
  std::string payload = R"({"mhtOrderNo":"N1","mhtOrderName":"gems","mhtOrderDetail":"60",
      "mhtOrderAmt":"6","notifyUrl":"http://127.0.0.1/n","payChannelType":"13","consumerId":"u1",
      "sign":"abcdef","superid":"sim"})";
  pageNavigate(sim_.wechatMarkerURL(payload));
  auto clients = platform::WeChatPayMerchantClient::startedClients();
  ASSERT_EQ(clients.size(), 1u);
  using V = std::vector<std::pair<std::string, std::optional<std::string>>>;
  // Each payload field goes to the client under the client's own name, such as mhtOrderNo as
  // orderNo and superid as superId. returnScheme is the one value that the payload does not
  // supply.
  EXPECT_EQ(clients[0]->values(), (V{{"orderNo", "N1"},
                                     {"orderName", "gems"},
                                     {"orderDetail", "60"},
                                     {"orderAmount", "6"},
                                     {"notifyUrl", "http://127.0.0.1/n"},
                                     {"payChannelType", "13"},
                                     {"returnScheme", "velmoraxqtweixinalipay"},
                                     {"consumerId", "u1"},
                                     {"sign", "abcdef"},
                                     {"superId", "sim"}}));
  EXPECT_FALSE(buttonsEnabled());
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
  EXPECT_FALSE(logged("abcdef"));  // the signature stays out of the console

  EXPECT_EQ(platform::wechatpayResultEvent("支付被取消"), "");
  auto alerts = platform::UIAlertView::shownAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "提示");
  EXPECT_EQ(alerts[0].message, "支付被取消");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"确定"});
  EXPECT_TRUE(buttonsEnabled());
  EXPECT_EQ(screen_->code(), 0);
  ASSERT_TRUE(tap("确定"));
  // The page's back marker closes the screen and sends the same two reports as the close button.
  pageNavigate(sim_.backMarkerURL());
  EXPECT_EQ(flow_->events, (Events{"option 1 放弃订单 (shown)", "result 0 支付未完成 (gone)"}));
}

// Runs once per environment, since the success page must come from the site that the sandbox flag
// selects.
TEST_F(VMPaymentViewControllerTest, WeChatPaySuccessShowsTheSuccessPage) {
  for (bool sandbox : {false, true}) {
    flow_->events.clear();
    VMPaymentConfig::sharedInstance().setIsSandBox(sandbox);
    show(0);
    waitForPage("/pay/index.aspx");
    // The payload is an array, not an object, so it counts as an empty order. The client is
    // started all the same, with every field absent but the return scheme.
    pageNavigate(sim_.wechatMarkerURL("[1,2]"));
    auto clients = platform::WeChatPayMerchantClient::startedClients();
    ASSERT_FALSE(clients.empty());
    using V = std::vector<std::pair<std::string, std::optional<std::string>>>;
    V onlyScheme = {{"orderNo", {}},
                    {"orderName", {}},
                    {"orderDetail", {}},
                    {"orderAmount", {}},
                    {"notifyUrl", {}},
                    {"payChannelType", {}},
                    {"returnScheme", "velmoraxqtweixinalipay"},
                    {"consumerId", {}},
                    {"sign", {}},
                    {"superId", {}}};
    // The list still holds the client of the first pass, so the newest one is taken from the end.
    EXPECT_EQ(clients.back()->values(), onlyScheme);
    EXPECT_EQ(platform::wechatpayResultEvent("支付成功"), "");
    auto site = sandbox ? sim::Site::PaymentSandbox : sim::Site::Payment;
    waitForPage(sim_.url(site, "/sdk/index.aspx?back=1"));
    EXPECT_TRUE(buttonsEnabled());
    // The success page is the service's own: its markers count.
    pageNavigate(sim_.backMarkerURL());
    EXPECT_EQ(flow_->events, (Events{"option 2 返回游戏 (shown)", "result 9000 支付成功 (gone)"}))
        << sandbox;
  }
}

// All three kinds of marker are raised from a page of another site, and none may close the screen
// or start a client. The page itself stays where it was.
TEST_F(VMPaymentViewControllerTest, MarkersCountOnlyOnThePaymentServicesOwnPages) {
  show(0);
  waitForPage("/pay/index.aspx");
  pageNavigate(sim_.url(sim::Site::LoginPage, "/sdk2/index.html"));
  waitForPage("/sdk2/index.html");
  pageNavigate(sim_.backMarkerURL());
  pageNavigate(sim_.alipayMarkerURL("o"));
  pageNavigate(sim_.wechatMarkerURL("{}"));
  EXPECT_TRUE(flow_->events.empty());
  EXPECT_TRUE(platform::AlipaySDK::defaultService().payOrders().empty());
  EXPECT_TRUE(platform::WeChatPayMerchantClient::startedClients().empty());
  EXPECT_TRUE(logged("marker from a page not of the payment service, ignored"));
  EXPECT_NE(screen_->paymentWebView()->currentPageURL()->find("/sdk2/index.html"),
            std::string::npos);  // nothing loaded in their place
  // Back on the recharge page the percent-encoded back marker closes the screen.
  ASSERT_TRUE(tap("返回"));
  waitForPage("/pay/index.aspx");
  // The whole marker is also recognised with its "?" and "=" percent-encoded, but it has to match
  // exactly: with "&x=1" added it closes nothing.
  std::string encoded = sim_.backMarkerURL();
  encoded.replace(encoded.find("?mod="), 5, "%3Fmod%3D");
  pageNavigate(encoded + "&x=1");  // more than the marker: an ordinary (unloadable) address
  EXPECT_TRUE(flow_->events.empty());
  pageNavigate(encoded);
  EXPECT_EQ(flow_->events, (Events{"option 1 放弃订单 (shown)", "result 0 支付未完成 (gone)"}));
}

// A marker reached through another site's redirect is that site's, though the recharge page is
// still the current page while the redirect is decided.
TEST_F(VMPaymentViewControllerTest, AMarkerByWayOfAnotherSitesRedirectStartsNothing) {
  testsupport::LocalHttpServer foreign;
  std::string marker = sim_.alipayMarkerURL("o");
  // The redirect target is a genuine alipay marker, so the one thing that can make it fail is the
  // way it was reached.
  foreign.server().Get("/bounce", [marker](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(marker);
  });
  ASSERT_GT(foreign.start(), 0);
  show(0);
  waitForPage("/pay/index.aspx");
  auto web = screen_->paymentWebView();
  pageNavigate(foreign.url("/bounce"));
  // No new page comes of this, so the test waits for loading to end rather than for an address.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 30));
  EXPECT_TRUE(platform::AlipaySDK::defaultService().payOrders().empty());
  EXPECT_TRUE(flow_->events.empty());
  EXPECT_TRUE(logged("marker from a page not of the payment service, ignored"));
  // The same marker raised by the recharge page itself is taken.
  pageNavigate(marker);
  // One order now, with the marker unchanged, shows that it was refused before because of where it
  // came from.
  EXPECT_EQ(platform::AlipaySDK::defaultService().payOrders().size(), 1u);
}

// The back marker closes the screen even while the buttons are disabled. The overlay is one shared
// object, not part of this screen, so unless the close hides it, it would stay over the game.
TEST_F(VMPaymentViewControllerTest, ClosingHidesTheOverlayOfARouteStillUnderWay) {
  show(0);
  waitForPage("/pay/index.aspx");
  pageNavigate(sim_.alipayMarkerURL("o"));
  ASSERT_TRUE(VMPaymentLoadingView::sharedInstance()->isShown());
  pageNavigate(sim_.backMarkerURL());
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
  EXPECT_EQ(flow_->events.size(), 2u);
}

TEST_F(VMPaymentViewControllerTest, BackInTheForegroundWithoutAReportTheScreenComesBack) {
  show(0);
  waitForPage("/pay/index.aspx");
  pageNavigate(sim_.alipayMarkerURL("o"));
  ASSERT_FALSE(buttonsEnabled());
  platform::UIApplication::sharedApplication().postWillEnterForeground();
  // Coming to the foreground does not unlock anything by itself; the report may still be on its
  // way.
  EXPECT_FALSE(buttonsEnabled());
  // Let the three seconds pass on the run loop's clock.
  platform::RunLoop::main().setVirtualClock(true);
  ASSERT_TRUE(runUntil([&] { return buttonsEnabled(); }));
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
  // The route still waits for its report: no second payment, but the late report is taken.
  pageNavigate(sim_.alipayMarkerURL("o2"));
  // Usable buttons and a finished route are separate states: the buttons are back, yet the new
  // marker adds no order.
  EXPECT_EQ(platform::AlipaySDK::defaultService().payOrders().size(), 1u);
  // Back to the real clock before the late report is sent through the usual path.
  platform::RunLoop::main().setVirtualClock(false);
  EXPECT_EQ(platform::alipayResultEvent(R"({"resultStatus":"6001"})"), "");
  ASSERT_TRUE(runUntil([&] { return !flow_->alipayResults.empty(); }));
}

// When the report arrives before the wait has run out, it settles the payment as usual: the
// success page loads and the code is 9000.
TEST_F(VMPaymentViewControllerTest, AReportWithinTheWaitLeavesTheForegroundAlone) {
  show(0);
  waitForPage("/pay/index.aspx");
  pageNavigate(sim_.wechatMarkerURL("{}"));
  platform::UIApplication::sharedApplication().postWillEnterForeground();
  EXPECT_EQ(platform::wechatpayResultEvent("支付成功"), "");
  waitForPage("/sdk/index.aspx");
  EXPECT_EQ(screen_->code(), 9000);
}

// The numbers follow from a 320 by 568 screen. The bar is 20 plus 44 points high, the buttons are
// 70 wide, the title gets 320 - 70 - 70 = 180, and the web view gets 568 - 64 = 504.
TEST_F(VMPaymentViewControllerTest, OverlayModeLayoutAndStyling) {
  struct Case {
    bool styled;
    platform::UIFont titleFont;
    std::optional<platform::UIColor> buttonColor;
  } cases[] = {
      {false, platform::UIFont::boldSystemFontOfSize(17), std::nullopt},
      {true, platform::UIFont::boldSystemFontOfSize(20), platform::UIColor::redColor()},
  };
  for (const auto& c : cases) {
    // The bundle carries the styling, so it has to be in place before the screen is built.
    setBundle(c.styled);
    show(1);
    ASSERT_NE(screen_->navigationBarView(), nullptr);
    EXPECT_EQ(screen_->navigationBarView()->frame(), (platform::CGRect{0, 0, 320, 64}));
    EXPECT_EQ(screen_->titleLabel()->frame(), (platform::CGRect{70, 20, 180, 44}));
    EXPECT_EQ(screen_->backButton()->frame(), (platform::CGRect{0, 20, 70, 44}));
    EXPECT_EQ(screen_->closeButton()->frame(), (platform::CGRect{250, 20, 70, 44}));
    EXPECT_EQ(screen_->paymentWebView()->frame(), (platform::CGRect{0, 64, 320, 504}));
    EXPECT_EQ(screen_->titleLabel()->font, c.titleFont) << c.styled;
    EXPECT_EQ(screen_->titleLabel()->text, "充值中心");
    if (c.buttonColor) {
      EXPECT_EQ(screen_->closeButton()->titleColorForState(platform::UIControlStateNormal),
                *c.buttonColor);
      EXPECT_EQ(screen_->navigationBarView()->backgroundColor,
                platform::UIColor::colorWithRGB(0x102030));
      // "FFF" is too short: the title keeps its default colour.
      EXPECT_EQ(screen_->titleLabel()->textColor, platform::UILabel().textColor);
    }
    // The bar lies above the web view, also after a turn of the device.
    auto subs = screen_->view()->subviews();
    EXPECT_EQ(subs.back(), screen_->navigationBarView());
    // After the turn the web view covers the whole 568 by 320 area and so lies under the bar,
    // which stays visible because it is the last subview.
    screen_->viewWillTransitionToSize({568, 320}, nullptr);
    EXPECT_EQ(screen_->paymentWebView()->frame(), (platform::CGRect{0, 0, 568, 320}));
    EXPECT_EQ(screen_->view()->subviews().back(), screen_->navigationBarView());
    waitForPage("/pay/index.aspx");
    ASSERT_TRUE(tap("关闭"));
    // In this mode the view was added to another one, so being closed means having no superview.
    EXPECT_EQ(screen_->view()->superview(), nullptr);
  }
}

// Follows the shared overlay through showing, blocking touches, removal and showing again, and
// ends with a normal close to prove that the button works once the overlay is gone.
TEST_F(VMPaymentViewControllerTest, TheOverlayTakesEveryTouchWhileShown) {
  show(1);
  waitForPage("/pay/index.aspx");
  auto overlay = VMPaymentLoadingView::sharedInstance();
  VMPaymentLoadingView::loadIndicatorView();
  EXPECT_EQ(overlay->loadingLabel()->text, "正在加载");
  EXPECT_EQ(overlay->frame(), (platform::CGRect{0, 0, 320, 568}));
  // Half of 568 is 284, so the box sits 20 points below the middle of the screen.
  EXPECT_EQ(overlay->mainView()->center(), (platform::CGPoint{160, 304}));
  // The hit test returns the overlay itself, not the screen beneath it, which is what keeps
  // touches from the buttons.
  EXPECT_EQ(window_->hitTest({10, 10}, nullptr), overlay);
  tap("关闭");  // found, but the touch lands on the overlay
  EXPECT_TRUE(flow_->events.empty());
  VMPaymentLoadingView::showLoadingMessage("启动支付");
  VMPaymentLoadingView::removeIndicatorView();
  VMPaymentLoadingView::removeIndicatorView();  // harmless twice
  EXPECT_FALSE(overlay->hasLoadingLabel() || overlay->hasIndicatorView());
  // Removal takes the label and the indicator away but not the last message: showing the overlay
  // again brings back "启动支付" instead of the initial "正在加载".
  VMPaymentLoadingView::loadIndicatorView();
  EXPECT_EQ(overlay->loadingLabel()->text, "启动支付");
  EXPECT_TRUE(overlay->indicatorView()->isAnimating());
  VMPaymentLoadingView::removeIndicatorView();
  ASSERT_TRUE(tap("关闭"));
  EXPECT_EQ(flow_->events.size(), 2u);
}

}  // namespace
}  // namespace paymenttest
