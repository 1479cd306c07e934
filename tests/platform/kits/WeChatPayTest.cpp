// The WeChat-pay stand-in: what a client records, and its one report to its delegate.
#include "platform/kits/WeChatPay.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KitEventsTestSupport.h"
#include "platform/kits/KitEvents.h"

namespace {

using platform::WeChatPayMerchantClient;

class WeChatPayTest : public PaymentKitsFixture {};

// Keeps each reported text in arrival order, so one comparison checks both the wording and the
// number of reports.
struct Recorder : platform::WeChatPayResultDelegate {
  std::vector<std::string> results;
  void weChatPayResult(const std::string& r) override { results.push_back(r); }
};

TEST_F(WeChatPayTest, WeChatPayClientRecordsValuesInOrderAndReportsToItsDelegateOnce) {
  // This has to run before startPaying below: with nothing pending, the event answers with an
  // error text instead of delivering.
  EXPECT_EQ(platform::wechatpayResultEvent("支付成功"),
            "wechatpay-result: no WeChat-pay payment is waiting for a result");
  auto recorder = std::make_shared<Recorder>();
  {
    auto client = WeChatPayMerchantClient::create();
    client->setOrderNo("n1");
    client->setReturnScheme("velmoraxqtweixinalipay");
    // An absent value still counts as a recorded entry: the list below expects "sign" paired with
    // nullopt, not left out.
    client->setSign(std::nullopt);
    client->setDelegate(recorder);
    client->startPaying(nullptr);
    using V = std::vector<std::pair<std::string, std::optional<std::string>>>;
    EXPECT_EQ(
        client->values(),
        (V{{"orderNo", "n1"}, {"returnScheme", "velmoraxqtweixinalipay"}, {"sign", std::nullopt}}));
  }  // the kit keeps the started client
  EXPECT_TRUE(WeChatPayMerchantClient::hasPendingPayment());
  // An empty answer means the result was taken; the trailing space must reach the delegate
  // untrimmed.
  EXPECT_EQ(platform::wechatpayResultEvent("支付失败: 余额不足 "), "");
  EXPECT_EQ(recorder->results, std::vector<std::string>{"支付失败: 余额不足 "});
  // The first result used up the pending payment, so a second is refused, yet the client stays
  // listed as started.
  EXPECT_FALSE(WeChatPayMerchantClient::deliverResult("支付成功"));
  EXPECT_EQ(WeChatPayMerchantClient::startedClients().size(), 1u);
}

}  // namespace
