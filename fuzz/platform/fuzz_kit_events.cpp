// The sharing and push kits' host-event texts and URL hand-backs: a share result, a device
// token in hexadecimal, a URL another app opens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kits/KitEvents.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/ShareKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto& share = platform::ShareKit::shared();
  static bool connected = [&share] {
    share.connectSinaWeibo("60419352", "s", "https://example.invalid/");
    share.connectWeChatSession("wx3e51c7a09f4b2d86", "s");
    return true;
  }();
  (void)connected;

  bool reported = false;
  share.showShareActionSheet(
      nullptr, false, nullptr, true, false, false,
      [&](platform::ShareResponseState, const platform::ShareError*) { reported = true; });
  bool accepted = platform::shareResultEvent(text).empty();
  if (accepted != reported) abort();

  if (auto bytes = platform::bytesFromHex(text)) {
    if (bytes->size() * 2 != text.size()) abort();
    if (platform::bytesFromHex(platform::hexFromBytes(*bytes)) != bytes) abort();
  }

  share.handleOpenURL(text, {});
  share.handleOpenURL(text, text, platform::Value(text), {});
  // Keep the connectors, drop what was recorded.
  auto connectors = share.connectors();
  share.reset();
  for (const auto& c : connectors) {
    if (c.platform == "SinaWeibo")
      share.connectSinaWeibo(c.appKey, c.appSecret, c.redirectURL.value_or(""));
    else
      share.connectWeChatSession(c.appKey, c.appSecret);
  }
  return 0;
}
