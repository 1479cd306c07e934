// The payment flow against the simulator's configuration service and recharge pages, with a real
// recharge centre: the configuration request and its replies, the page address, the Alipay
// post-back and return, and how each payment ends for its target.
#include "payment/VMPayment.h"

#include "PaymentScreenFixture.h"

namespace paymenttest {
namespace {

using Events = std::vector<std::string>;

// Receives what the flow tells its caller and keeps it as short texts. For an abandoned payment
// the list reads "option 1" and then "finished 0" with its message. The flag debug is the answer
// to isDebugPayment, from which a payment takes its log level.
struct Target : VMPaymentDelegate {
  Events events;
  bool debug = true;
  void didFinishedPayment(const Value& r) override {
    events.push_back("finished " + std::to_string(r.find("messageCode")->asInteger()) + " " +
                     r.stringFor("messageInfo").value_or(""));
  }
  void paymentWithOption(const Value& o) override {
    events.push_back("option " + std::to_string(o.find("optionCode")->asInteger()));
  }
  bool isDebugPayment() override { return debug; }
};

// For literals known to be valid JSON, since the parsed value is dereferenced unchecked.
Value order(const std::string& json) {
  return *platform::parseJson(json);
}

// The order the host builds from a script's request.
const char* const kHostOrder = R"({"kPaymentSourceType": 0, "paymentGameID": "1297042507",
    "PaymentAreaID": "3", "PaymentUserID": "u1", "PaymentRoleID": "77", "PaymentPrice": "6",
    "PaymentGoodsName": "gems", "PaymentProductId": "p60", "PaymentProductName": "gems",
    "PaymentProductMemo": "m"})";

// Drives the shared flow from start to end. pay() starts a payment, waitForFlowPage() runs the
// loop until its page is ready and adopts it as screen_, and waitForEnd() waits for a report
// instead. After the page is adopted, the inherited helpers such as waitForPage() work on it.
class VMPaymentTest : public PaymentScreenTest {
 protected:
  void SetUp() override {
    PaymentScreenTest::SetUp();
    // The flow is one shared object that outlives a test, so a payment left over is ended before
    // the new target exists to hear of it.
    VMPayment::endPayment();
    target_ = std::make_shared<Target>();
  }
  void TearDown() override {
    // Ended while the window, loop and simulator are still there; the base class takes them down
    // afterwards.
    VMPayment::endPayment();
    PaymentScreenTest::TearDown();
  }

  void pay(const std::string& json = kHostOrder, long showType = 0) {
    Value data = order(json);
    // The shared flow may still hold the page of the payment before. Remembering it lets the wait
    // below tell a new page from that one, which is also loaded and would otherwise pass.
    earlierPage_ = flow()->paymentViewController();
    // The order is passed as a pointer to a local, so it is valid just until this function
    // returns.
    VMPayment::beginPaymentWithTarget(target_, showType, &data);
  }
  std::shared_ptr<VMPayment> flow() { return VMPayment::sharedInstance(); }
  // Runs until the page is up and loaded, or the target heard the end.
  void waitForFlowPage() {
    // Waiting for a report as well makes an early end fail at once with its text, not after the
    // full time limit. The view must be loaded before its web view is asked for, so the order of
    // the conditions matters.
    ASSERT_TRUE(runUntil([&] {
      auto vc = flow()->paymentViewController();
      return !target_->events.empty() ||
             (vc && vc != earlierPage_ && vc->isViewLoaded() &&
              !vc->paymentWebView()->isLoading() && vc->paymentWebView()->currentPageURL());
    }));
    ASSERT_TRUE(target_->events.empty()) << target_->events[0];
    screen_ = flow()->paymentViewController();
  }
  bool waitForEnd() {
    return runUntil([&] { return !target_->events.empty(); });
  }
  std::vector<sim::RecordedRequest> configRequests(sim::Site site = sim::Site::Payment) {
    return sim_.requests(site, "/sdk/paysdk_callback.aspx");
  }

  std::shared_ptr<Target> target_;
  std::shared_ptr<VMPaymentViewController> earlierPage_;  // the page of the payment before
};

// An item is left out when its text is empty or its value is null, and a numeric price is left out
// as well, because just texts are taken. The source type is sent when it is 0 but not when it is
// -1 or null. The version closes each query.
TEST_F(VMPaymentTest, QueryHoldsThePresentItemsInOrderThenTheVersion) {
  struct Case {
    const char* name;
    const char* key;
    const char* order;  // a game order, or null for a new content-provider order
    const char* query;
  } cases[] = {
      {"host order", "actionurl", kHostOrder,
       "gameId=1297042507&areaId=3&userId=u1&roleId=77&price=6&goodsName=gems&proId=p60&"
       "proName=gems&memo=m&sourcetype=0&ver=1.0.6"},
      {"empty order", "actionurl", "{}", "sourcetype=0&ver=1.0.6"},
      {"source type -1, numeric price", "other_game_url",
       R"({"kPaymentSourceType": -1, "PaymentPrice": 6, "PaymentUserID": "u1"})",
       "userId=u1&ver=1.0.6"},
      {"empty texts and a null source type", "actionurl",
       R"({"kPaymentSourceType": null, "PaymentUserID": "", "PaymentGoodsName": null})",
       "ver=1.0.6"},
      {"new content-provider order", "cp_actionurl", nullptr, "amount=0&appId=0&ver=1.0.6"},
  };
  for (const auto& c : cases) {
    // A new flow for each row, so that no order or key from the row before can leak into the
    // query.
    auto f = std::make_shared<VMPayment>();
    f->setPaymentURLKey(std::string(c.key));
    if (c.order) {
      Value data = order(c.order);
      f->setPaymentObject(std::make_shared<VMPaymentObject>(&data));
    } else {
      f->setPaymentCPData(std::make_shared<VMPaymentCPData>());
    }
    EXPECT_EQ(f->htmlBodyString(), c.query) << c.name;
  }
  // A content-provider order with every text, and the game order left by an earlier payment
  // is not read for it.
  auto f = std::make_shared<VMPayment>();
  Value data = order(kHostOrder);
  // Both orders are present from here on, and the key "cp_actionurl" decides which one is read.
  // None of the game order's items may appear in the result.
  f->setPaymentObject(std::make_shared<VMPaymentObject>(&data));
  auto cp = std::make_shared<VMPaymentCPData>();
  cp->setPaymentAmount(600);
  cp->setPaymentAppID(12);
  cp->setPaymentAccountId("a1");
  // An order id that is set but empty is omitted like one that was not set, so memo follows
  // accountId directly.
  cp->setPaymentOrderID("");
  cp->setPaymentMemo("x");
  f->setPaymentCPData(cp);
  f->setPaymentURLKey(std::string("cp_actionurl"));
  EXPECT_EQ(f->htmlBodyString(), "amount=600&appId=12&accountId=a1&memo=x&ver=1.0.6");
}

// The search takes the first "http:" or "https:", even without slashes, and ends at the closing
// script text. In the third row a second address before that end stays part of the result, blank
// included. A start without an end, or an end that comes before the start, gives nothing.
TEST_F(VMPaymentTest, EmbeddedAddressStartsAtTheFirstHttpOrHttpsUpToTheEndMarker) {
  struct Case {
    const char* text;
    std::optional<std::string> address;
  } cases[] = {
      {"<script>location='http:abc';</script>", "http:abc"},
      {"x https://a/b?p=1';</script> http://late", "https://a/b?p=1"},
      {"http://first https://second';</script>", "http://first https://second"},
      {"';</script> http://after", std::nullopt},
      {"no address here", std::nullopt},
      {"http://no/end", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(VMPayment::embeddedAddress(c.text), c.address) << c.text;
}

TEST_F(VMPaymentTest, GamePaymentAsksTheServiceOfTheSwitchThenOpensThePage) {
  // The second pass reuses the same shared flow, so it also shows that the switch is read anew for
  // each payment.
  for (bool sandbox : {false, true}) {
    sim_.clearRequests();
    target_->events.clear();
    VMPaymentConfigData config;
    config.setIsSandBox(sandbox);
    VMPayment::registerPaymentSDKWithConfigData(config);
    pay(R"({"PaymentGoodsName": "钻石 60", "PaymentProductMemo": "a&b=c"})");
    // Checked before the loop has run: the indicator and its message are put up within the start
    // call itself.
    EXPECT_TRUE(VMPaymentLoadingView::sharedInstance()->isShown());
    EXPECT_EQ(VMPaymentLoadingView::sharedInstance()->loadingMessage(), "启动支付");
    waitForFlowPage();
    auto asked = configRequests(sandbox ? sim::Site::PaymentSandbox : sim::Site::Payment);
    ASSERT_EQ(asked.size(), 1u) << sandbox;
    EXPECT_EQ(asked[0].method, "POST");
    EXPECT_EQ(asked[0].body, "");
    EXPECT_TRUE(configRequests(sandbox ? sim::Site::Payment : sim::Site::PaymentSandbox).empty());

    // The whole address encoded once: Chinese and the blank escaped, "&" and "=" kept.
    EXPECT_EQ(screen_->requestURL()->url,
              sim_.url(sim::Site::Recharge, "/pay/index.aspx") +
                  "?goodsName=%E9%92%BB%E7%9F%B3%2060&memo=a&b=c&sourcetype=0&ver=1.0.6");
    auto page = sim_.requests(sim::Site::Recharge, "/pay/index.aspx");
    ASSERT_EQ(page.size(), 1u);
    // Since "&" and "=" are not escaped, the memo "a&b=c" reaches the site as two parameters: memo
    // with "a" and an extra b with "c".
    EXPECT_EQ(page[0].param("goodsName"), "钻石 60");
    EXPECT_EQ(page[0].param("memo"), "a");
    EXPECT_EQ(page[0].param("b"), "c");
    EXPECT_EQ(screen_->alipayCallbackURL(),
              sim_.url(sim::Site::AlipayCallback, "/sdk/alipay_callback.aspx"));
    EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
    EXPECT_NE(game_->presentedViewController(), nullptr);

    ASSERT_TRUE(tap("关闭"));
    // Closing the page reports the choice first and the outcome second. With no Alipay result
    // received, that is option 1 followed by code 0.
    EXPECT_EQ(target_->events, (Events{"option 1", "finished 0 支付未完成"}));
    EXPECT_EQ(game_->presentedViewController(), nullptr);
  }
  for (const char* entry :
       {",VMPayment,start开始支付流程", ",VMPayment,requestPaymentURLConfig获取配置URL",
        ",VMPayment,requestURLConnection请求URL", ",VMPayment,connectionDidReceiveResponse请求成功",
        ",VMPayment,connectionDidFinishLoading请求数据成功",
        ",VMPayment,loadPaymentViewController加载WebView"})
    EXPECT_TRUE(logged(entry)) << entry;
  EXPECT_TRUE(
      logged("urlRequest:<NSMutableURLRequest> { URL: " + sim_.url(sim::Site::Payment, "")));
}

TEST_F(VMPaymentTest, RepliesThatStillGiveThePage) {
  struct Case {
    const char* fault;
    size_t requests;
    const char* lastQuery;  // the hop goes to the address the page embedded
  } cases[] = {
      {"payment-pieces", 1, ""}, {"payment-html", 2, "page=1"}, {"payment-500-json", 1, ""}};
  for (const auto& c : cases) {
    // The earlier fault, requests and events are cleared for each row, so the counts below belong
    // to this row's payment.
    sim_.clearFaults();
    sim_.clearRequests();
    target_->events.clear();
    ASSERT_TRUE(sim_.setFault(c.fault));
    pay();
    waitForFlowPage();
    auto asked = configRequests();
    // A reply that is itself a page costs one more request, to the address embedded in it. The
    // other two rows are satisfied by the first reply.
    ASSERT_EQ(asked.size(), c.requests) << c.fault;
    EXPECT_EQ(asked.back().query, c.lastQuery) << c.fault;
    EXPECT_EQ(asked.back().method, "POST") << c.fault;
    EXPECT_NE(screen_->requestURL()->url.find("/pay/index.aspx?gameId=1297042507&"),
              std::string::npos)
        << c.fault;
    ASSERT_TRUE(tap("关闭"));
    EXPECT_EQ(target_->events, (Events{"option 1", "finished 0 支付未完成"})) << c.fault;
  }
  EXPECT_TRUE(logged(",VMPayment,requestPaymentURLConfigAgain第二次请求支付配置"));
}

TEST_F(VMPaymentTest, RepliesThatEndThePaymentAsAFailedRequest) {
  struct Case {
    const char* fault;
    size_t requests;
    const char* entry;
  } cases[] = {
      {"payment-400", 1, ",VMPayment,connectionDidReceiveResponse请求错误:<NSHTTPURLResponse>"},
      {"payment-loop", 6, "too many configuration pages"},
      {"payment-empty", 1, "reply names no configuration address"},
  };
  for (const auto& c : cases) {
    sim_.clearFaults();
    sim_.clearRequests();
    target_->events.clear();
    ASSERT_TRUE(sim_.setFault(c.fault));
    pay();
    ASSERT_TRUE(waitForEnd()) << c.fault;
    // The three causes look alike to the target, which hears -1 once and no option. The cause can
    // be told from the log entry alone.
    EXPECT_EQ(target_->events, (Events{"finished -1 支付请求失败"})) << c.fault;
    EXPECT_EQ(configRequests().size(), c.requests) << c.fault;
    EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown()) << c.fault;
    EXPECT_EQ(game_->presentedViewController(), nullptr) << c.fault;
    EXPECT_TRUE(logged(c.entry)) << c.fault;
  }
  // Covers all the rows together: none of the failed configurations led to a request for the
  // recharge page.
  EXPECT_TRUE(sim_.requests(sim::Site::Recharge, "/pay/index.aspx").empty());
}

TEST_F(VMPaymentTest, ConnectionFailureAndTimeOutEndThePayment) {
  // A time-out: the reply is held far longer than the scaled five seconds.
  platform::Settings::shared().set("http.timeoutScale", "0.1");
  ASSERT_TRUE(sim_.setFault("payment-slow"));
  pay();
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(target_->events, (Events{"finished -1 支付请求失败"}));
  EXPECT_TRUE(logged(",VMPayment,connectionDidFailWithErrordidFailWithError"));
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());

  // Nobody listening.
  target_->events.clear();
  // Stopping the simulator closes its port, so the connection itself fails. This is another path
  // than the time-out above, with the same report to the target.
  sim_.stop();
  pay();
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(target_->events, (Events{"finished -1 支付请求失败"}));
}

TEST_F(VMPaymentTest, ConfigurationWithoutThePageEndsThePayment) {
  // The key names a page the reply does not have: there is no page address.
  Value data = order("{}");
  flow()->beginGameListPayment(target_, 0, &data);  // the page's reply handled later
  // The loop has not run since the start, so the key can still be exchanged before the reply is
  // looked up under it.
  flow()->setPaymentURLKey(std::string("no_such_page"));
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(target_->events, (Events{"finished -1 支付请求失败"}));
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
  EXPECT_EQ(game_->presentedViewController(), nullptr);
}

TEST_F(VMPaymentTest, ANewStartEndsTheEarlierPaymentAndDropsItsReply) {
  ASSERT_TRUE(sim_.setFault("payment-slow"));
  auto first = target_;
  pay();
  // The first request must have reached the service before the fault is cleared. Otherwise it
  // might be answered normally, and no late reply would be left to drop.
  ASSERT_TRUE(sim_.waitForRequest(sim::Site::Payment, "/sdk/paysdk_callback.aspx"));
  sim_.clearFaults();
  auto second = std::make_shared<Target>();
  target_ = second;
  pay();
  // Checked directly after the second start: the earlier target is told within that call, without
  // the loop running.
  EXPECT_EQ(first->events, (Events{"finished -1 支付请求失败"}));
  waitForFlowPage();
  // One request for each start. The earlier target's count, still 1 after the new page has loaded,
  // shows that nothing from the first payment reached it again.
  EXPECT_EQ(configRequests().size(), 2u);
  EXPECT_EQ(first->events.size(), 1u);

  // A start while the page is shown closes it without its own reports.
  auto third = std::make_shared<Target>();
  target_ = third;
  pay();
  // The second target hears just the failed request. An option or a code 0 here would mean that
  // the page had reported its own closing.
  EXPECT_EQ(second->events, (Events{"finished -1 支付请求失败"}));
  waitForFlowPage();
  ASSERT_TRUE(tap("关闭"));
  // Looked at again after the third payment has closed, so a late report to the second target
  // would show.
  EXPECT_EQ(second->events.size(), 1u);
  EXPECT_EQ(third->events, (Events{"option 1", "finished 0 支付未完成"}));
  EXPECT_EQ(game_->presentedViewController(), nullptr);
}

TEST_F(VMPaymentTest, AlipayPostBackThroughThePage) {
  struct Case {
    const char* result;
    int status;
    bool posted;
    Events events;
  } cases[] = {
      {R"({"resultStatus":"9000","memo":"","result":"abc"})",
       9000,
       true,
       {"option 2", "finished 9000 支付成功"}},
      {R"({"resultStatus":"6001","memo":"取消","result":""})",
       6001,
       false,
       {"option 2", "finished 6001 支付失败"}},
  };
  for (const auto& c : cases) {
    sim_.clearRequests();
    target_->events.clear();
    pay();
    waitForFlowPage();
    // Calls the flow directly in place of the page, with the result that Alipay would have given.
    flow()->didWebFinishedPaymentWithDic(order(c.result));
    EXPECT_EQ(flow()->resultStatus(), c.status);
    // The status reaches both the flow and the page, whether or not anything is posted. The page
    // needs it for its report when it is closed.
    EXPECT_EQ(screen_->code(), c.status);
    const char* path = "/sdk/alipay_callback.aspx";
    if (c.posted) {
      ASSERT_TRUE(
          runUntil([&] { return !sim_.requests(sim::Site::AlipayCallback, path).empty(); }));
      auto posted = sim_.requests(sim::Site::AlipayCallback, path);
      EXPECT_EQ(posted[0].method, "POST");
      EXPECT_EQ(posted[0].body, "resultCode=" + cocos2d::base64EncodeString(
                                                    "resultStatus={9000};memo={};result={abc}"));
      // Waits for the post-back's own page before closing, so that the button is not tapped in the
      // middle of the load.
      waitForPage(path);
    } else {
      // A status of 6001 starts no load at all: the recharge page stays where it was.
      EXPECT_FALSE(screen_->paymentWebView()->isLoading());
    }
    ASSERT_TRUE(tap("关闭"));
    // With a result known, closing counts as a return to the game, option 2, and the final code is
    // the Alipay status in place of 0.
    EXPECT_EQ(target_->events, c.events);
    if (!c.posted) {
      // Asked after the close, so that a post made at closing time would be noticed too.
      EXPECT_TRUE(sim_.requests(sim::Site::AlipayCallback, path).empty());
    }
  }
  EXPECT_TRUE(logged(",VMPayment,postURLWhenFinishedPayment支付完成"));
}

TEST_F(VMPaymentTest, AlipayReturnGoesByItsHost) {
  Value result = order(R"({"resultStatus":"9000","memo":"m","result":"r"})");
  std::string safepay = platform::AlipaySDK::returnURL("abc", result);
  std::string platformapi = safepay;
  // The 7 is the length of "safepay". Apart from the host the two addresses are equal, so a
  // difference in treatment could come from the host alone.
  platformapi.replace(platformapi.find("safepay"), 7, "platformapi");
  struct Case {
    std::string url;
    bool posted;
  } cases[] = {{safepay, true}, {platformapi, true}, {"abc://other/?x", false}};
  for (const auto& c : cases) {
    sim_.clearRequests();
    target_->events.clear();
    pay();
    waitForFlowPage();
    VMPayment::finishPaymentFromURL(c.url);
    if (c.posted) {
      waitForPage("/sdk/alipay_callback.aspx");
      auto posted = sim_.requests(sim::Site::AlipayCallback, "/sdk/alipay_callback.aspx");
      ASSERT_EQ(posted.size(), 1u) << c.url;
      // Decoding the body that arrived shows that the result survived the whole way from the
      // return address to the post.
      EXPECT_EQ(sim::decodeAlipayPostBack(posted[0].body)->result, "r");
    }
    // The unknown host leaves the page's code at its starting 0, as if no result had come.
    EXPECT_EQ(screen_->code(), c.posted ? 9000 : 0) << c.url;
    ASSERT_TRUE(tap("关闭"));
  }
  auto processed = platform::AlipaySDK::defaultService().processedURLs();
  // The list spans the three payments: both known hosts were handed to the kit in order, and the
  // third address was not.
  EXPECT_EQ(processed, (std::vector<std::string>{safepay, platformapi}));
  EXPECT_TRUE(logged(",VMPayment,finishPaymentFromURLBlockresult = "));
}

TEST_F(VMPaymentTest, PostBackWithoutItsAddressEndsThePaymentAndClosesThePage) {
  pay();
  waitForFlowPage();
  // Works on a copy of the configuration, which has to be set back to take effect. It exists by
  // now, because the page could not have opened without it.
  Value config = *flow()->configDic();
  config.dictionary()->erase("alipay_callback_url");
  flow()->setConfigDic(config);
  flow()->didWebFinishedPaymentWithDic(order(R"({"resultStatus":"9000","memo":"","result":""})"));
  // Although the status is 9000, the target hears -1, since the result could not be posted. Both
  // this and the closing happen within the call.
  EXPECT_EQ(target_->events, (Events{"finished -1 支付请求失败"}));
  EXPECT_EQ(game_->presentedViewController(), nullptr);
  // No close button is left to tap, and the count that follows shows that the payment is not
  // reported a second time.
  EXPECT_FALSE(tap("关闭"));
  EXPECT_EQ(target_->events.size(), 1u);
}

TEST_F(VMPaymentTest, ShowTypes) {
  // 1: over the top view controller's view.
  pay(kHostOrder, 1);
  waitForFlowPage();
  // The view sits directly in the game's view and nothing is presented, so closing means removing
  // it from there.
  EXPECT_EQ(screen_->view()->superview(), game_->view());
  ASSERT_TRUE(tap("关闭"));
  EXPECT_EQ(screen_->view()->superview(), nullptr);
  EXPECT_EQ(target_->events, (Events{"option 1", "finished 0 支付未完成"}));

  // 2: pushed onto the top navigation controller, found through what is presented.
  target_->events.clear();
  auto base = std::make_shared<platform::UIViewController>();
  auto nav = std::make_shared<platform::UINavigationController>(base);
  // Presented without animation, so it is already the top controller when the page looks for a
  // place to go.
  game_->presentViewController(nav, false);
  pay(kHostOrder, 2);
  waitForFlowPage();
  EXPECT_EQ(nav->topViewController(), screen_);
  ASSERT_TRUE(tap("关闭"));
  // Closing pops just the payment page; the navigation controller and its base stay.
  EXPECT_EQ(nav->topViewController(), base);
  EXPECT_EQ(target_->events, (Events{"option 1", "finished 0 支付未完成"}));

  // 2 with no navigation controller on top: no page, and the target hears the end.
  game_->dismissViewControllerAnimated(false);
  target_->events.clear();
  pay(kHostOrder, 2);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(target_->events, (Events{"finished -1 支付请求失败"}));
  EXPECT_EQ(game_->presentedViewController(), nullptr);
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
}

TEST_F(VMPaymentTest, DebugFlagSetsTheLogLevel) {
  target_->debug = false;
  pay();
  // The level is set by the start itself, before a reply arrives. The fixture had set 0, so the 1
  // must come from the target's answer.
  EXPECT_EQ(VMPaymentLogger::sharedInstance().logLevel(), 1);
  waitForFlowPage();
  ASSERT_TRUE(tap("关闭"));
  target_->events.clear();
  target_->debug = true;
  pay();
  // The second payment asks its target again, so the level of the one before does not stick.
  EXPECT_EQ(VMPaymentLogger::sharedInstance().logLevel(), 0);
  waitForFlowPage();
}

TEST_F(VMPaymentTest, ContentProviderPaymentOpensItsPage) {
  VMPaymentCPData data;
  data.setPaymentAmount(5);
  data.setPaymentAppID(9);
  // This start does not go through pay(), so the earlier page has to be remembered by hand for the
  // wait that follows.
  earlierPage_ = flow()->paymentViewController();
  VMPayment::beginCPPaymentWithTarget(target_, data);
  waitForFlowPage();
  // The account, order id and memo were not set, so the query holds just the amount, the app id
  // and the version.
  EXPECT_EQ(screen_->requestURL()->url,
            sim_.url(sim::Site::Recharge, "/pay/cp.aspx") + "?amount=5&appId=9&ver=1.0.6");
  EXPECT_EQ(flow()->showType(), 0);
}

TEST_F(VMPaymentTest, ForegroundNoticeReachesThePlugin) {
  // The count belongs to the whole process, so it starts from zero here for the exact comparison
  // below.
  platform::WeChatPayPlugin::reset();
  VMPayment::paymentWillEnterForeground();
  EXPECT_EQ(platform::WeChatPayPlugin::foregroundNotices(), 1);
}

}  // namespace
}  // namespace paymenttest
