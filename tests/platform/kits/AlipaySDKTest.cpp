// The Alipay stand-in: what it records, where its reports go and from which thread, and the
// return URL.
#include "platform/kits/AlipaySDK.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "KitEventsTestSupport.h"
#include "platform/Json.h"
#include "platform/kits/KitEvents.h"

namespace {

using platform::AlipaySDK;
using platform::Value;

class AlipaySDKTest : public PaymentKitsFixture {};

TEST_F(AlipaySDKTest, AlipayReportGoesToTheWaitingOrderOnceFromAKitThread) {
  auto& alipay = AlipaySDK::defaultService();
  EXPECT_FALSE(alipay.hasPendingOrder());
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
  EXPECT_EQ(platform::alipayResultEvent("[1]"), "alipay-result: not a JSON object: [1]");
  EXPECT_TRUE(alipay.hasPendingOrder());
  EXPECT_EQ(platform::alipayResultEvent(R"({"resultStatus":"9000","memo":"","result":"r"})"), "");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].stringFor("resultStatus"), "9000");
  EXPECT_NE(reportThread, std::this_thread::get_id());
  EXPECT_FALSE(alipay.deliverResult(got[0]));
}

// One kit thread lives for the run: every report comes from it, never from a thread started for
// that report (a new thread gets a new thread id from the kernel).
TEST_F(AlipaySDKTest, AlipayReportsAllComeFromTheOneKitThread) {
  auto& alipay = AlipaySDK::defaultService();
  std::vector<pid_t> reporters;
  for (int i = 0; i < 3; ++i) {
    alipay.payOrder("o", "abc", [&](const Value&) { reporters.push_back(gettid()); });
    EXPECT_TRUE(alipay.deliverResult(Value::Dictionary{}));
  }
  ASSERT_EQ(reporters.size(), 3u);
  EXPECT_NE(reporters[0], gettid());
  EXPECT_EQ(reporters[1], reporters[0]);
  EXPECT_EQ(reporters[2], reporters[0]);
  // A report made on the kit thread itself runs there at once instead of waiting for itself.
  alipay.payOrder("outer", "abc", [&](const Value&) {
    alipay.payOrder("inner", "abc", [&](const Value&) { reporters.push_back(gettid()); });
    EXPECT_TRUE(alipay.deliverResult(Value::Dictionary{}));
  });
  EXPECT_TRUE(alipay.deliverResult(Value::Dictionary{}));
  ASSERT_EQ(reporters.size(), 4u);
  EXPECT_EQ(reporters[3], reporters[0]);
}

TEST_F(AlipaySDKTest, AlipayReturnURLCarriesTheResultDictionary) {
  auto& alipay = AlipaySDK::defaultService();
  auto result = platform::parseJson(
      R"({"resultStatus":"6001","memo":"用户中途取消 & ?=","result":"a=1&b=\"2\""})");
  std::string url = AlipaySDK::returnURL("abc", *result);
  EXPECT_EQ(url.rfind("abc://safepay/?", 0), 0u);
  EXPECT_EQ(url.find_first_of("& \"", 15), std::string::npos) << url;

  alipay.payOrder("o", "abc", [](const Value&) { FAIL() << "the order's own callback"; });
  std::vector<Value> got;
  EXPECT_TRUE(alipay.processOrderWithPaymentResult(url, [&](const Value& r) { got.push_back(r); }));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], *result);
  EXPECT_FALSE(alipay.hasPendingOrder());  // the order has its report

  for (const char* bad : {"abc://safepay/?%ZZ", "abc://safepay/?%5B1%5D", "abc://other/?%7B%7D",
                          "://safepay/?%7B%7D", "abc"}) {
    EXPECT_FALSE(alipay.processOrderWithPaymentResult(bad, [&](const Value&) { FAIL() << bad; }));
  }
  EXPECT_FALSE(alipay.processAuthResult(url, [&](const Value&) { FAIL() << "not an auth URL"; }));
  std::string auth = "abc://platformapi/?" + url.substr(url.find('?') + 1);
  EXPECT_TRUE(alipay.processAuthResult(auth, [&](const Value& r) { got.push_back(r); }));
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(alipay.processedURLs().size(), 8u);
}

}  // namespace
