// The payment service's reports: the payment target's protocol (VMPaymentDelegate), the
// recharge-centre view controller's protocol towards the payment flow, and the result and
// option dictionaries they carry.
#pragma once

#include <memory>
#include <string>

#include "platform/Value.h"

extern const char* const messageCode;
extern const char* const messageInfo;
extern const char* const optionCode;

// Operations are all required; `respondsToSelector` lets a stand-in say it lacks one, so that
// callers keep the "exists and responds" test visible. Callers hold these as std::weak_ptr.
class VMPaymentDelegate {
 public:
  enum class Selector { didFinishedPayment, paymentWithOption, isDebugPayment };
  virtual ~VMPaymentDelegate() = default;
  virtual bool respondsToSelector(Selector) const { return true; }
  virtual void didFinishedPayment(const platform::Value& result) = 0;
  virtual void paymentWithOption(const platform::Value& option) = 0;
  virtual bool isDebugPayment() = 0;
};

class VMPaymentViewControllerDelegate {
 public:
  enum class Selector {
    didWebFinishedPaymentWithDic,
    didFinishedPaymentWithResult,
    viewControllerPaymentWithOption
  };
  virtual ~VMPaymentViewControllerDelegate() = default;
  virtual bool respondsToSelector(Selector) const { return true; }
  // The Alipay client's result dictionary ("resultStatus", "memo", "result"), unchanged.
  virtual void didWebFinishedPaymentWithDic(const platform::Value& dic) = 0;
  virtual void didFinishedPaymentWithResult(const platform::Value& result) = 0;
  virtual void viewControllerPaymentWithOption(const platform::Value& option) = 0;
};

namespace payment {

// Result codes: -1 "支付请求失败", 0 "支付未完成", 6001 "支付失败", 9000 "支付成功". Another code
// (an Alipay status such as 4000) still carries its code, with the text "支付结果未知".
std::string resultText(int code);
// {"messageCode": code, "messageInfo": text}.
platform::Value resultDictionary(int code);
// 1 "放弃订单" (the page closed without a result), 2 "返回游戏" (closed after one).
platform::Value optionDictionary(int option);

}  // namespace payment
