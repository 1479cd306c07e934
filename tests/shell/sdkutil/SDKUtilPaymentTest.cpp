// The scripts' payment requests through the bridge: the order it builds, the requests it refuses,
// and the one script event each payment ends with, against the simulator's payment service and
// a real recharge centre.
#include "engine/Director.h"
#include "payment/PaymentScreenFixture.h"
#include "payment/VMPayment.h"
#include "platform/kits/ShareKit.h"
#include "shell/sdkutil/SDKUtilIOSImp.h"

namespace paymenttest {
namespace {

using Events = std::vector<std::string>;
using cocos2d::Director;

// Drives payments and shares through the bridge as a script would, with a JSON text, and checks
// the resulting order, the requests at the simulator, the log and the events that reach the
// scripts. A payment test calls pay, waits for the recharge page, acts on it and then runs one
// frame to collect the events. The payment and the Director are process-wide, so both are cleared
// around each test.
class SDKUtilPaymentTest : public PaymentScreenTest {
 protected:
  void SetUp() override {
    PaymentScreenTest::SetUp();
    VMPayment::endPayment();
    Director::getInstance()->reset();
    for (const char* e : {"pay_give_up", "pay_success", "pay_failure"})
      Director::getInstance()->getEventDispatcher()->addCustomEventListener(
          e, [this](cocos2d::EventCustom* ev) { scriptEvents.push_back(ev->getEventName()); });
  }
  void TearDown() override {
    VMPayment::endPayment();
    Director::getInstance()->reset();
    PaymentScreenTest::TearDown();
  }
  // The script events so far, after the frame that delivers them.
  Events delivered() {
    // The relay queues its events for the next update, so without this frame the list would lack
    // the latest one. It keeps growing, and loops clear it for each case.
    Director::getInstance()->mainLoop();
    return scriptEvents;
  }
  void pay(const std::string& request) {
    // Remembered before the request, so that waitForFlowPage can tell the new payment's controller
    // from one left by the payment before.
    earlier_ = VMPayment::sharedInstance()->paymentViewController();
    SDKUtilIOSImp::sharedInstance().payment(request);
  }
  std::shared_ptr<VMPaymentViewController> waitForFlowPage() {
    std::shared_ptr<VMPaymentViewController> vc;
    // The controller must exist, be a new one, have its view loaded and show a page that finished
    // loading. The null test comes first because the others use the pointer.
    bool ok = runUntil([&] {
      vc = VMPayment::sharedInstance()->paymentViewController();
      return vc && vc != earlier_ && vc->isViewLoaded() && !vc->paymentWebView()->isLoading() &&
             vc->paymentWebView()->currentPageURL();
    });
    // EXPECT, since gtest's ASSERT cannot be used in a function that returns a value. After a
    // timeout the last controller seen is returned, which may be null or the earlier one.
    EXPECT_TRUE(ok) << "no recharge page";
    screen_ = vc;
    return vc;
  }
  // Asks both the normal and the sandbox site, so a request sent to either one is noticed.
  bool configRequestsEmpty() {
    return sim_.requests(sim::Site::Payment, "/sdk/paysdk_callback.aspx").empty() &&
           sim_.requests(sim::Site::PaymentSandbox, "/sdk/paysdk_callback.aspx").empty();
  }

  Events scriptEvents;
  std::shared_ptr<VMPaymentViewController> earlier_;
};

TEST_F(SDKUtilPaymentTest, RequestBecomesThePaymentOrder) {
  // In the first case the price 6.9 is cut to "6" and proName fills both the goods name and the
  // product name, while username, city and other do not appear in the order. A proName of 5 is not
  // a text and is left out. In the third, areaId 4294967296 stops at the 32-bit maximum, while
  // roleId and price have 64 bits. "-3000000000x" is read up to the x and then stops at the 32-bit
  // minimum.
  struct Case {
    const char* request;
    const char* order;  // the expected order dictionary as JSON
  } cases[] = {
      {R"({"areaId": "12", "roleId": 34, "price": 6.9, "sdkUserId": "u1", "proName": "钻石",
          "proId": "p1", "memo": "m", "username": "n", "city": "c", "other": 1})",
       R"({"kPaymentSourceType": 0, "paymentGameID": "1297042507", "PaymentAreaID": "12",
          "PaymentUserID": "u1", "PaymentRoleID": "34", "PaymentPrice": "6",
          "PaymentGoodsName": "钻石", "PaymentProductId": "p1", "PaymentProductName": "钻石",
          "PaymentProductMemo": "m"})"},
      // Missing and null members: numbers 0, texts left out; a text without digits is 0.
      {R"({"areaId": null, "price": "abc", "memo": null, "proName": 5})",
       R"({"kPaymentSourceType": 0, "paymentGameID": "1297042507", "PaymentAreaID": "0",
          "PaymentRoleID": "0", "PaymentPrice": "0"})"},
      // Outside the 32- and 64-bit ranges the numbers saturate.
      {R"({"areaId": 4294967296, "roleId": "99999999999999999999", "price": -1e30})",
       R"({"kPaymentSourceType": 0, "paymentGameID": "1297042507",
          "PaymentAreaID": "2147483647", "PaymentRoleID": "9223372036854775807",
          "PaymentPrice": "-9223372036854775808"})"},
      {R"({"areaId": "-3000000000x", "roleId": " -12abc", "price": -7.9})",
       R"({"kPaymentSourceType": 0, "paymentGameID": "1297042507",
          "PaymentAreaID": "-2147483648", "PaymentRoleID": "-12", "PaymentPrice": "-7"})"},
  };
  for (const auto& c : cases) {
    auto request = platform::parseJson(c.request);
    ASSERT_TRUE(request) << c.request;
    // Both sides are parsed values, so the texts above may differ from the order in spacing and
    // layout.
    EXPECT_EQ(SDKUtilIOSImp::paymentOrder(*request), *platform::parseJson(c.order)) << c.request;
  }
}

TEST_F(SDKUtilPaymentTest, RequestStartsAGamePaymentWithTheOrderAndLogsIt) {
  // Turned on first, so that the check after the request shows the bridge turning it off.
  VMPaymentConfig::sharedInstance().setIsSandBox(true);
  pay(R"({"areaId": "12", "roleId": 34, "price": 6.9, "sdkUserId": "u1", "proName": "gems",
          "proId": "p1", "username": "n"})");
  EXPECT_FALSE(VMPaymentConfig::sharedInstance().isSandBox());
  auto vc = waitForFlowPage();
  ASSERT_TRUE(vc);
  EXPECT_EQ(vc->showType(), 0);
  auto asked = sim_.requests(sim::Site::Recharge, "/pay/index.aspx");
  ASSERT_EQ(asked.size(), 1u);
  // The parameters are compared with their order and the cut price; gems appears twice because
  // proName serves as goods name too.
  EXPECT_EQ(asked[0].query,
            "gameId=1297042507&areaId=12&userId=u1&roleId=34&price=6&goodsName=gems&proId=p1&"
            "proName=gems&sourcetype=0&ver=1.0.6");
  EXPECT_EQ(VMPaymentLogger::sharedInstance().logLevel(), 0);  // the bridge asks for debug
  // The price is logged after the cut, as 6, and members missing from the request appear as
  // (null).
  for (const char* line :
       {"username:n And city:(null)", " areaId========== 12", " price========== 6",
        " sdkUserId========== u1", " roleId========== 34", " proName========== gems",
        " proId========== p1", " memo========== (null)"})
    EXPECT_TRUE(logged(line)) << line;
}

TEST_F(SDKUtilPaymentTest, RequestsThatAreNotObjectsStartNothingButRegister) {
  // An array, plain words, a lone JSON text, an object without its end, and bytes that are not
  // valid UTF-8.
  for (const char* request : {"[1, 2]", "not json", "\"text\"", "{\"a\": 1", "\xff\xfe{}"}) {
    // Set again in each round, so that the false below must come from this request: the bridge
    // configures the payment even when it then refuses the request.
    VMPaymentConfig::sharedInstance().setIsSandBox(true);
    pay(request);
    EXPECT_FALSE(VMPaymentConfig::sharedInstance().isSandBox()) << request;
    EXPECT_FALSE(VMPayment::sharedInstance()->paymentUnderWay()) << request;
    EXPECT_EQ(VMPayment::sharedInstance()->paymentObject(), nullptr) << request;
  }
  EXPECT_FALSE(VMPaymentLoadingView::sharedInstance()->isShown());
  EXPECT_TRUE(configRequestsEmpty());
  // A refused request is silent: the scripts get no pay_failure for it either.
  EXPECT_EQ(delivered(), Events{});
}

TEST_F(SDKUtilPaymentTest, EachPaymentEndsWithOneScriptEvent) {
  struct Case {
    const char* name;
    // An ASSERT inside one of these functions leaves only that function; the comparison of events
    // after it still runs.
    std::function<void()> play;
    Events events;
  } cases[] = {
      {"given up", [&] { ASSERT_TRUE(tap("关闭")); }, {"pay_give_up"}},
      {"Alipay 9000",
       [&] {
         // After 9000 the flow goes on to the callback page, which is then closed by the same tap
         // that means giving up in the first case. The event must still be pay_success, and only
         // that.
         VMPayment::sharedInstance()->didWebFinishedPaymentWithDic(
             *platform::parseJson(R"({"resultStatus":"9000","memo":"","result":"r"})"));
         waitForPage("/sdk/alipay_callback.aspx");
         ASSERT_TRUE(tap("关闭"));
       },
       {"pay_success"}},
      {"Alipay 6001",
       [&] {
         // The same tap after 6001 gives pay_failure, not pay_give_up: a result that has arrived
         // decides the event.
         VMPayment::sharedInstance()->didWebFinishedPaymentWithDic(
             *platform::parseJson(R"({"resultStatus":"6001","memo":"","result":""})"));
         ASSERT_TRUE(tap("关闭"));
       },
       {"pay_failure"}},
      {"unknown Alipay status",
       [&] {
         VMPayment::sharedInstance()->didWebFinishedPaymentWithDic(
             *platform::parseJson(R"({"resultStatus":"4000","memo":"","result":""})"));
         ASSERT_TRUE(tap("关闭"));
       },
       {"pay_failure"}},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the exact comparison also catches a second event for one payment.
    scriptEvents.clear();
    pay(R"({"price": 6, "proName": "gems"})");
    ASSERT_TRUE(waitForFlowPage()) << c.name;
    c.play();
    EXPECT_EQ(delivered(), c.events) << c.name;
  }
  EXPECT_TRUE(logged("paymentWithOption,"));
  EXPECT_TRUE(logged("9000,支付成功"));
  EXPECT_TRUE(logged("0,支付未完成"));
}

TEST_F(SDKUtilPaymentTest, AFailedConfigurationRequestEndsWithFailure) {
  for (const char* fault : {"payment-400", "payment-loop"}) {
    scriptEvents.clear();
    // Clears the fault of the round before, so that only one is in force.
    sim_.clearFaults();
    ASSERT_TRUE(sim_.setFault(fault));
    pay("{}");
    // No tap here: the payment has to end by itself once the request fails.
    ASSERT_TRUE(runUntil([&] { return !VMPayment::sharedInstance()->paymentUnderWay(); }));
    EXPECT_EQ(delivered(), Events{"pay_failure"}) << fault;
    EXPECT_TRUE(logged("-1,支付请求失败")) << fault;
  }
}

TEST_F(SDKUtilPaymentTest, ShareRequestShowsTheMenuAndLogsItsOutcome) {
  auto& kit = platform::ShareKit::shared();
  kit.reset();
  // Valid JSON that is not an object is refused just like text that is not JSON.
  for (const char* request : {"\"a string\"", "[1]", "nope"})
    SDKUtilIOSImp::sharedInstance().shareSDK(request);
  EXPECT_TRUE(kit.shownMenus().empty());

  SDKUtilIOSImp::sharedInstance().shareSDK(
      R"({"text": "来玩", "title": "Star", "url": "http://127.0.0.1/s", "picpath": "/tmp/p.png",
          "site": "x", "comment": "c"})");
  auto menus = kit.shownMenus();
  ASSERT_EQ(menus.size(), 1u);
  const auto& menu = menus[0];
  EXPECT_FALSE(menu.hadShareList);
  EXPECT_TRUE(menu.statusBarTips);
  EXPECT_FALSE(menu.hadAuthOptions);
  EXPECT_FALSE(menu.hadShareOptions);
  ASSERT_TRUE(menu.content);
  // The one member "text" fills content, default content and description.
  EXPECT_EQ(menu.content->content, "来玩");
  EXPECT_EQ(menu.content->defaultContent, "来玩");
  EXPECT_EQ(menu.content->description, "来玩");
  EXPECT_EQ(menu.content->title, "Star");
  EXPECT_EQ(menu.content->url, "http://127.0.0.1/s");
  EXPECT_EQ(menu.content->mediaType, 2);
  ASSERT_TRUE(menu.content->image);
  EXPECT_EQ(menu.content->image->path, "/tmp/p.png");
  // The log line joins the code and the description of this error, here -22 and "no network".
  platform::ShareError error{-22, "no network"};
  EXPECT_TRUE(kit.deliverResult(platform::ShareResponseState::Fail, &error));
  EXPECT_TRUE(logged("分享失败,错误码:-22,错误描述:no network"));

  // Missing members go to the kit as absent; a success is logged; nothing reaches the scripts.
  SDKUtilIOSImp::sharedInstance().shareSDK("{}");
  // The kit's list still holds the first menu, so the new one is at index 1. The reference menu
  // points into the old contents of this vector and must not be used after the assignment.
  menus = kit.shownMenus();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[1].content->content, std::nullopt);
  // The image object exists even without a picpath; only its path is absent.
  EXPECT_EQ(menus[1].content->image->path, std::nullopt);
  EXPECT_TRUE(kit.deliverResult(platform::ShareResponseState::Success));
  EXPECT_TRUE(logged("分享成功"));
  EXPECT_EQ(delivered(), Events{});
  kit.reset();
}

}  // namespace
}  // namespace paymenttest
