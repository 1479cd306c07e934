// The headless engine: each page is one HTTP engine transfer per hop, redirects handed to the web
// view as navigations; 2xx pages are recorded in URLCache, which the cache policies that prefer
// cached data answer from. No page script runs.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/HTTPTransfer.h"
#include "platform/webview/WebViewEngine.h"

namespace platform {

class HeadlessWebViewEngine : public WebViewEngine {
 public:
  explicit HeadlessWebViewEngine(WebViewEngineHost& host) : host_(host) {}
  ~HeadlessWebViewEngine() override;

  const char* name() const override { return "headless"; }
  void load(const NSURLRequest& request) override;
  void stop() override;
  std::optional<std::string> evaluateScript(const std::string&) override { return std::nullopt; }

 private:
  struct Hop;
  void startHop(const NSURLRequest& request);
  void hopDone(const Hop& hop);
  void fail(const NSError& error);

  WebViewEngineHost& host_;
  std::shared_ptr<HTTPTransfer> transfer_;
  // Shared with tasks on their way to the main run loop: a stale one finds another value (or
  // none, once the engine is gone) and does nothing.
  std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
  double deadline_ = 0;  // steady seconds: the load's time-out spans its redirects
  int redirects_ = 0;
};

}  // namespace platform
