// The one place that picks the web view engine.
#include "platform/webview/WebViewEngine.h"

#include <ostream>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/webview/ChromiumWebViewEngine.h"
#include "platform/webview/HeadlessWebViewEngine.h"

namespace platform {

// The first read blocks in wait() and keeps the result; later reads return it without waiting. An
// answer with nothing pending reads as empty.
const std::string& ScriptAnswer::text() const {
  if (!text_) {
    text_ = pending_ ? pending_->wait() : std::string();
    pending_.reset();
  }
  return *text_;
}

// Printing counts as reading, so it may wait for the page.
std::ostream& operator<<(std::ostream& out, const ScriptAnswer& a) {
  return out << a.text();
}

std::unique_ptr<WebViewEngine> makeWebViewEngine(WebViewEngineHost& host) {
  std::string name = Settings::shared().get("webview.engine");
  if (name == "chromium") return std::make_unique<ChromiumWebViewEngine>(host);
  if (name != "headless") {
    // Shared by all calls, so a wrong setting is logged once per run, not for each web view.
    static bool told = false;
    if (!told) NSLog("webview.engine names an engine this build lacks; using headless");
    told = true;
  }
  return std::make_unique<HeadlessWebViewEngine>(host);
}

}  // namespace platform
