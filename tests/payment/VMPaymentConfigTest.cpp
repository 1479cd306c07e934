// The order records, the result and option dictionaries, and the service addresses.
#include <gtest/gtest.h>

#include "payment/VMPaymentConfig.h"
#include "payment/VMPaymentDelegate.h"
#include "payment/VMPaymentObject.h"
#include "platform/Settings.h"

namespace {

using platform::Value;

// Checks the payment records, message dictionaries and address lookups directly, with no screen or
// network. The address test works on the shared settings store and clears it at both ends, so
// tests do not depend on each other's order.
TEST(VMPaymentConfigTest, NewRecordsStartEmpty) {
  VMPaymentCPData cp;
  EXPECT_EQ(cp.paymentAmount(), 0);
  EXPECT_EQ(cp.paymentAppID(), 0);
  // One true operand would make the whole expression true, so this covers all three fields.
  EXPECT_FALSE(cp.paymentAccountId() || cp.paymentOrderID() || cp.paymentMemo());
  EXPECT_FALSE(VMPaymentConfigData().isSandBox());
  EXPECT_FALSE(VMPaymentConfig::sharedInstance().isSandBox());
  EXPECT_EQ(&VMPaymentConfig::sharedInstance(), &VMPaymentConfig::sharedInstance());
}

TEST(VMPaymentConfigTest, ResultAndOptionDictionaries) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{-1, "支付请求失败"},
               {0, "支付未完成"},
               {6001, "支付失败"},
               {9000, "支付成功"},
               {4000, "支付结果未知"}};
  for (const auto& c : cases) {
    // Whole dictionaries are compared, so an extra key fails as surely as a wrong text.
    Value expected = Value::Dictionary{{"messageCode", c.code}, {"messageInfo", c.text}};
    EXPECT_EQ(payment::resultDictionary(c.code), expected) << c.code;
  }
  EXPECT_EQ(payment::optionDictionary(1),
            (Value(Value::Dictionary{{"optionCode", 1}, {"messageInfo", "放弃订单"}})));
  EXPECT_EQ(payment::optionDictionary(2),
            (Value(Value::Dictionary{{"optionCode", 2}, {"messageInfo", "返回游戏"}})));
}

TEST(VMPaymentConfigTest, AddressesAreSettingsAndTheMarkerHostFollowsTheProductionOne) {
  auto& settings = platform::Settings::shared();
  settings.clear();
  // Searching backwards from position 0 can match only at the start, making this a prefix test.
  EXPECT_EQ(payment::paymentURL().rfind("https://", 0), 0u);
  EXPECT_NE(payment::paymentURL().find("/sdk/paysdk_callback.aspx"), std::string::npos);
  EXPECT_NE(payment::sandboxPaymentURL().find("/sdk/paysdk_callback.aspx"), std::string::npos);
  EXPECT_NE(payment::sandboxPaymentURL(), payment::paymentURL());
  settings.set("payment.configURL", "http://127.0.0.1:8123/sdk/paysdk_callback.aspx");
  // With no marker host set, it is taken from the production address, without port 8123 or the
  // path.
  EXPECT_EQ(payment::markerHost(), "127.0.0.1");
  settings.set("payment.markerHost", "pay.example");
  // An explicit setting wins over the derived host.
  EXPECT_EQ(payment::markerHost(), "pay.example");
  settings.clear();
}

}  // namespace
