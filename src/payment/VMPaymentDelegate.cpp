// One constant per key, shared by every unit of the payment service.
#include "payment/VMPaymentDelegate.h"

// Builds the dictionaries that report a payment result or a closing choice. Both put their text
// under messageInfo, so a reader tells them apart by messageCode or optionCode.
const char* const messageCode = "messageCode";
const char* const messageInfo = "messageInfo";
const char* const optionCode = "optionCode";

namespace payment {

std::string resultText(int code) {
  switch (code) {
    case -1:
      return "支付请求失败";
    case 0:
      return "支付未完成";
    case 6001:
      return "支付失败";
    case 9000:
      return "支付成功";
    default:
      return "支付结果未知";
  }
}

platform::Value resultDictionary(int code) {
  platform::Value d = platform::Value::Dictionary{};
  d.set(messageCode, code);
  d.set(messageInfo, resultText(code));
  return d;
}

platform::Value optionDictionary(int option) {
  platform::Value d = platform::Value::Dictionary{};
  d.set(optionCode, option);
  // Unlike resultText there is no unknown case: 0 or 3 gets the same text as 2.
  d.set(messageInfo, option == 1 ? "放弃订单" : "返回游戏");
  return d;
}

}  // namespace payment
