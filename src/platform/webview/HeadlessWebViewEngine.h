// The headless engine: each page is fetched (PageFetch) and reported; no page script runs.
#pragma once

#include "platform/webview/PageFetch.h"
#include "platform/webview/WebViewEngine.h"

namespace platform {

class HeadlessWebViewEngine : public WebViewEngine {
 public:
  explicit HeadlessWebViewEngine(WebViewEngineHost& host);

  const char* name() const override { return "headless"; }
  void load(const NSURLRequest& request) override { fetch_.load(request); }
  void stop() override { fetch_.stop(); }
  std::optional<ScriptAnswer> evaluateScript(const std::string&) override { return std::nullopt; }

 private:
  WebViewEngineHost& host_;
  PageFetch fetch_;
};

}  // namespace platform
