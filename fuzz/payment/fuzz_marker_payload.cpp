// A marker address as the page may send it: the payload reader, the WeChat-pay order reader and
// the Base64 reader on the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "payment/VMPaymentMarkers.h"
#include "platform/PercentEscapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string address(reinterpret_cast<const char*>(data), size);
  static const std::string marker = "vm://pay/?mod=xqtweixin&val=";
  auto text = payment::markerPayload(address, marker);
  if (text && !platform::isValidUTF8(*text)) __builtin_trap();  // a payload is always UTF-8
  auto order = payment::weChatPayOrder(text);
  if (!order.isDictionary()) __builtin_trap();
  auto bytes = payment::decodeBase64IgnoringUnknown(address);
  if (bytes && bytes->size() > size) __builtin_trap();  // Base64 never grows
  return 0;
}
