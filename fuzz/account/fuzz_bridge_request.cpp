// Arbitrary text as a navigation of the login page: the bridge request reader, and the script
// literals built from what it read, which must stay one JSON value without a raw line separator.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/VMLoginWebView.h"
#include "platform/Json.h"
#include "platform/PercentEscapes.h"

namespace {

bool hasRawSeparator(const std::string& s) {
  return s.find("\xE2\x80\xA8") != std::string::npos || s.find("\xE2\x80\xA9") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  VMLoginBridgeRequest r = VMLoginBridgeRequest::read(url);
  if (r.status != VMLoginBridgeRequest::Status::Ready) return 0;

  // Whatever the id holds, the reply's literal is UTF-8 and JSON; a text goes back as written.
  std::string id = bridgeCallbackIdLiteral(r.callbackId);
  auto back = platform::parseJson(id);
  if (!back || hasRawSeparator(id) || !platform::isValidUTF8(id)) __builtin_trap();
  if (r.callbackId.front() == '"' && !(*back == platform::parseJson(r.callbackId)))
    __builtin_trap();

  if (r.args) {
    if (!r.args->isDictionary()) __builtin_trap();
    std::string text = scriptSafeText(platform::writeJson(*r.args, true));
    auto again = platform::parseJson(text);
    if (hasRawSeparator(text) || !again || !(*again == *r.args)) __builtin_trap();
    for (const char* key : {"uid", "uname", "token", "URLSchemes"}) r.arg(key);
  }
  return 0;
}
