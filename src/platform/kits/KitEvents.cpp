// Complaints name the event, so a person reading standard error knows which line misfired.
#include "platform/kits/KitEvents.h"

#include "platform/Json.h"
#include "platform/kits/AlipaySDK.h"
#include "platform/kits/WeChatPay.h"

namespace platform {

std::string alipayResultEvent(const std::string& json) {
  auto result = parseJson(json);
  if (!result || !result->isDictionary()) return "alipay-result: not a JSON object: " + json;
  if (!AlipaySDK::defaultService().deliverResult(*result))
    return "alipay-result: no Alipay order is waiting for a result";
  return {};
}

std::string wechatpayResultEvent(const std::string& text) {
  if (!WeChatPayMerchantClient::deliverResult(text))
    return "wechatpay-result: no WeChat-pay payment is waiting for a result";
  return {};
}

}  // namespace platform
