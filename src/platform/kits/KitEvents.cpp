// Complaints name the event, so a person reading standard error knows which line misfired.
#include "platform/kits/KitEvents.h"

#include "platform/Json.h"
#include "platform/kits/AlipaySDK.h"
#include "platform/kits/WeChatPay.h"

namespace platform {

std::string echoed(const std::string& text) {
  if (text.size() <= kEchoedBytes) return text;
  size_t cut = kEchoedBytes;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

std::string alipayResultEvent(const std::string& json) {
  auto result = parseJson(json);
  if (!result || !result->isDictionary())
    return "alipay-result: not a JSON object: " + echoed(json);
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
