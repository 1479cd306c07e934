// Every vendor kit's host report is read here. Complaints name the event, so a person reading
// standard error knows which line misfired.
#include "platform/kits/KitEvents.h"

#include <cerrno>
#include <cstdlib>

#include "platform/Json.h"
#include "platform/kits/AlipaySDK.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/WeChatPay.h"

namespace platform {

// Turns the text of a host event into a report to the matching kit. Each event function passes its
// result to the kit's deliverResult(), whose false becomes a "nothing is waiting" complaint; an
// empty string means the report was delivered. Alipay and share texts are checked first, so a
// malformed one leaves the waiting callback in place. Complaints about malformed text quote it
// through echoed().
std::string echoed(const std::string& text) {
  if (text.size() <= kEchoedBytes) return text;
  // If a three-byte character fills bytes 199 to 201, the cut moves from 200 back to 199 and drops
  // it whole.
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

std::string shareResultEvent(const std::string& text) {
  const std::string usage = "share-result: expected success, cancel or failure CODE TEXT: ";
  ShareResponseState state;
  ShareError error;
  bool failed = false;
  if (text == "success") {
    state = ShareResponseState::Success;
  } else if (text == "cancel") {
    state = ShareResponseState::Cancel;
  } else if (text.rfind("failure ", 0) == 0) {
    std::string rest = text.substr(8);
    auto sp = rest.find(' ');
    // Without a space, sp is npos and the whole rest is the code. "failure 12 no network" gives
    // code 12 and description "no network".
    std::string code = rest.substr(0, sp);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good code.
    errno = 0;
    long n = std::strtol(code.c_str(), &end, 10);
    if (code.empty() || !end || *end != '\0' || errno == ERANGE) return usage + echoed(text);
    error.code = n;
    error.description = sp == std::string::npos ? "" : rest.substr(sp + 1);
    state = ShareResponseState::Fail;
    failed = true;
  } else {
    return usage + echoed(text);
  }
  // The error is a local, so the pointer is good only during this call; a callback that needs it
  // later must copy it.
  if (!ShareKit::shared().deliverResult(state, failed ? &error : nullptr))
    return "share-result: no share menu is waiting for a result";
  return {};
}

}  // namespace platform
