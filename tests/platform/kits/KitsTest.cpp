// The Alipay and WeChat-pay stand-ins: what they record, where their reports go, the return URL,
// and the host events with nothing waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "platform/Json.h"
#include "platform/kits/AlipaySDK.h"
#include "platform/kits/KitEvents.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/WeChatPay.h"

namespace {

using platform::AlipaySDK;
using platform::Value;
using platform::WeChatPayMerchantClient;

class KitsTest : public ::testing::Test {
 protected:
  // Both kits keep their state for the whole process, so an order or payment left by one test
  // would change the next. TearDown runs the same reset.
  void SetUp() override {
    AlipaySDK::defaultService().reset();
    WeChatPayMerchantClient::reset();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(KitsTest, AlipayReportGoesToTheWaitingOrderOnceFromAKitThread) {
  auto& alipay = AlipaySDK::defaultService();
  EXPECT_FALSE(alipay.hasPendingOrder());
  // The event functions return an empty string when the report was delivered, otherwise the
  // complaint to show.
  EXPECT_EQ(platform::alipayResultEvent(R"({"resultStatus":"9000"})"),
            "alipay-result: no Alipay order is waiting for a result");

  std::vector<Value> got;
  std::thread::id reportThread;
  alipay.payOrder("partner=1&sign=x", "abc", [&](const Value& r) {
    got.push_back(r);
    reportThread = std::this_thread::get_id();
  });
  alipay.payOrder(std::nullopt, std::nullopt, nullptr);  // recorded; nothing to call back
  ASSERT_EQ(alipay.payOrders().size(), 2u);
  EXPECT_EQ(alipay.payOrders()[0].orderString, "partner=1&sign=x");
  EXPECT_EQ(alipay.payOrders()[0].scheme, "abc");
  EXPECT_FALSE(alipay.payOrders()[1].orderString || alipay.payOrders()[1].scheme);
  EXPECT_FALSE(alipay.hasPendingOrder());  // the later order, without a callback, replaced it

  alipay.payOrder("o", "abc", [&](const Value& r) {
    got.push_back(r);
    reportThread = std::this_thread::get_id();
  });
  // This is valid JSON but an array, so it is refused before it reaches the order, which goes on
  // waiting.
  EXPECT_EQ(platform::alipayResultEvent("[1]"), "alipay-result: not a JSON object: [1]");
  EXPECT_TRUE(alipay.hasPendingOrder());
  // The callback has run by the time this returns: got is read on the next line without a lock or
  // a wait.
  EXPECT_EQ(platform::alipayResultEvent(R"({"resultStatus":"9000","memo":"","result":"r"})"), "");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].stringFor("resultStatus"), "9000");
  EXPECT_NE(reportThread, std::this_thread::get_id());
  // The report above used up the order, so a second one has nowhere to go.
  EXPECT_FALSE(alipay.deliverResult(got[0]));
}

// One kit thread lives for the run: every report comes from it, never from a thread started for
// that report (a new thread gets a new thread id from the kernel).
TEST_F(KitsTest, AlipayReportsAllComeFromTheOneKitThread) {
  auto& alipay = AlipaySDK::defaultService();
  std::vector<pid_t> reporters;
  for (int i = 0; i < 3; ++i) {
    // Each round needs a new order because one report ends the one before it.
    alipay.payOrder("o", "abc", [&](const Value&) { reporters.push_back(gettid()); });
    EXPECT_TRUE(alipay.deliverResult(Value::Dictionary{}));
  }
  ASSERT_EQ(reporters.size(), 3u);
  // The reports must leave the calling thread, and the next two lines check that they share one
  // other thread.
  EXPECT_NE(reporters[0], gettid());
  EXPECT_EQ(reporters[1], reporters[0]);
  EXPECT_EQ(reporters[2], reporters[0]);
  // A report made on the kit thread itself runs there at once instead of waiting for itself.
  alipay.payOrder("outer", "abc", [&](const Value&) {
    // The inner order is placed while the outer one's callback is still running. For its delivery
    // to succeed, the outer order must already have been taken off the waiting place.
    alipay.payOrder("inner", "abc", [&](const Value&) { reporters.push_back(gettid()); });
    EXPECT_TRUE(alipay.deliverResult(Value::Dictionary{}));
  });
  EXPECT_TRUE(alipay.deliverResult(Value::Dictionary{}));
  // Only the inner callback records a thread, so the nested pair adds one entry to the three
  // above.
  ASSERT_EQ(reporters.size(), 4u);
  EXPECT_EQ(reporters[3], reporters[0]);
}

// A complaint shows at most 200 bytes of what it was given, never half a character.
TEST_F(KitsTest, ComplaintsEchoAtMostTwoHundredBytes) {
  // 支 takes three bytes in UTF-8. After 199 or 198 x's the limit of 200 falls inside it, so the
  // whole character is dropped; after 197 it ends exactly at 200 and stays, and only 付 is cut.
  // Text of exactly 200 bytes gets no dots.
  struct Case {
    std::string given;
    std::string shown;
  } cases[] = {
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::string(1 << 20, 'x'), std::string(200, 'x') + "..."},
      {std::string(199, 'x') + "支付", std::string(199, 'x') + "..."},
      {std::string(198, 'x') + "支付", std::string(198, 'x') + "..."},
      {std::string(197, 'x') + "支付", std::string(197, 'x') + "支..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::echoed(c.given), c.shown) << c.given.size();
    // None of the inputs is JSON, so the same shortened text must turn up inside a real complaint.
    EXPECT_EQ(platform::alipayResultEvent(c.given), "alipay-result: not a JSON object: " + c.shown);
  }
  EXPECT_EQ(platform::shareResultEvent(std::string(1 << 20, 'y')),
            "share-result: expected success, cancel or failure CODE TEXT: " +
                std::string(200, 'y') + "...");
}

TEST_F(KitsTest, AlipayReturnURLCarriesTheResultDictionary) {
  auto& alipay = AlipaySDK::defaultService();
  // The memo and the result hold &, ?, =, a space and quotes, which would break up the query if
  // they were not escaped.
  auto result = platform::parseJson(
      R"({"resultStatus":"6001","memo":"用户中途取消 & ?=","result":"a=1&b=\"2\""})");
  std::string url = AlipaySDK::returnURL("abc", *result);
  EXPECT_EQ(url.rfind("abc://safepay/?", 0), 0u);
  EXPECT_EQ(url.find_first_of("& \"", 15), std::string::npos) << url;

  // When the result comes by URL, the callback passed along with the URL hears it and the order's
  // own must stay silent.
  alipay.payOrder("o", "abc", [](const Value&) { FAIL() << "the order's own callback"; });
  std::vector<Value> got;
  EXPECT_TRUE(alipay.processOrderWithPaymentResult(url, [&](const Value& r) { got.push_back(r); }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], *result);
  EXPECT_FALSE(alipay.hasPendingOrder());  // the order has its report

  // In order: a broken escape, an array ([1]) instead of a dictionary, another host, an empty
  // scheme, and no URL at all. The escapes %7B%7D stand for {}, so those two fail for their
  // address alone.
  for (const char* bad : {"abc://safepay/?%ZZ", "abc://safepay/?%5B1%5D", "abc://other/?%7B%7D",
                          "://safepay/?%7B%7D", "abc"}) {
    EXPECT_FALSE(alipay.processOrderWithPaymentResult(bad, [&](const Value&) { FAIL() << bad; }));
  }
  EXPECT_FALSE(alipay.processAuthResult(url, [&](const Value&) { FAIL() << "not an auth URL"; }));
  // The query is reused unchanged under the other host, so the host alone decides between a
  // payment and an auth result.
  std::string auth = "abc://platformapi/?" + url.substr(url.find('?') + 1);
  EXPECT_TRUE(alipay.processAuthResult(auth, [&](const Value& r) { got.push_back(r); }));
  EXPECT_EQ(got.size(), 2u);
  // Refused URLs are recorded too: one payment, five bad ones, one auth refusal and one auth
  // success make 8.
  EXPECT_EQ(alipay.processedURLs().size(), 8u);
}

struct Recorder : platform::WeChatPayResultDelegate {
  std::vector<std::string> results;
  void weChatPayResult(const std::string& r) override { results.push_back(r); }
};

TEST_F(KitsTest, WeChatPayClientRecordsValuesInOrderAndReportsToItsDelegateOnce) {
  EXPECT_EQ(platform::wechatpayResultEvent("支付成功"),
            "wechatpay-result: no WeChat-pay payment is waiting for a result");
  auto recorder = std::make_shared<Recorder>();
  {
    // The inner block drops the test's own reference to the client, so the payment can stay
    // pending only if the kit holds one.
    auto client = WeChatPayMerchantClient::create();
    client->setOrderNo("n1");
    client->setReturnScheme("velmoraxqtweixinalipay");
    // A missing value is still recorded, as an entry without text, so it can be told from a setter
    // that was never called.
    client->setSign(std::nullopt);
    client->setDelegate(recorder);
    client->startPaying(nullptr);
    using V = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // The entries follow the order of the setter calls, and the delegate is not among them.
    EXPECT_EQ(
        client->values(),
        (V{{"orderNo", "n1"}, {"returnScheme", "velmoraxqtweixinalipay"}, {"sign", std::nullopt}}));
  }  // the kit keeps the started client
  EXPECT_TRUE(WeChatPayMerchantClient::hasPendingPayment());
  EXPECT_EQ(platform::wechatpayResultEvent("支付失败: 余额不足 "), "");
  // The text reaches the delegate exactly as given, trailing space included.
  EXPECT_EQ(recorder->results, std::vector<std::string>{"支付失败: 余额不足 "});
  EXPECT_FALSE(WeChatPayMerchantClient::deliverResult("支付成功"));
  // The client stays in the started list after its payment has been reported.
  EXPECT_EQ(WeChatPayMerchantClient::startedClients().size(), 1u);
}

}  // namespace
