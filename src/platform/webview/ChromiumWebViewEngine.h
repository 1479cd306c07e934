// The chromium engine: a page target of the process's one browser (DevToolsBrowser) per web view,
// made at the view's first load and closed with it. The browser never reaches the network
// itself: every request of the page is paused (Fetch domain) and answered through the HTTP
// engine, so cookies, TLS trust ("tls.caFile"), time-outs and body caps are the same as
// everywhere else. The main frame's documents are fetched first (PageFetch, redirects decided
// by the web view) and handed to the browser to show and run; a navigation the page starts
// itself (a link, a form, a script setting location, of any scheme) is stopped and handed to
// the web view, which asks its delegate and loads it as its own. Scripts are evaluated in the
// main frame's current document only, and give "" for undefined, non-text results or after 2 s;
// they are sent without waiting, and only an answer that is read is waited for. The page's other
// requests are bounded in number and in bytes held (ResourceTransfers in the .cpp). The browser's
// cookie jar mirrors the cookie storage at each page load. A renderer's crash or the browser's
// end fails the load in progress; the next load opens a new page, in a new browser if need be.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Value.h"
#include "platform/webview/PageFetch.h"
#include "platform/webview/WebViewEngine.h"

namespace platform {

class ChromiumWebViewEngine : public WebViewEngine {
 public:
  static constexpr double kScriptTimeoutSeconds = 2;

  explicit ChromiumWebViewEngine(WebViewEngineHost& host);
  ~ChromiumWebViewEngine() override;

  const char* name() const override { return "chromium"; }
  void load(const NSURLRequest& request) override;
  void stop() override;
  std::optional<ScriptAnswer> evaluateScript(const std::string& script) override;
  std::optional<std::string> snapshotPNG() override;

  struct Page;  // the target and its session; shared with the browser's reading thread

 private:
  bool ensurePage(std::string* error);
  void applyViewport();
  void fetched(FetchedPage page);
  void finish();
  void fail(const NSError& error);
  void lostPage(const NSError& error);
  static NSError browserEnded(const std::string& reason);
  void onEvent(const std::string& method, const Value& params);
  void documentPaused(const Value& params);
  void navigationRequested(const Value& params);
  bool replacingDocument() const;
  void mirrorCookies();

  WebViewEngineHost& host_;
  PageFetch fetch_;
  std::shared_ptr<Page> page_;
  uint64_t generation_ = 0;  // one per load; stale replies compare unequal
  bool loading_ = false;
  // Page.navigate sent for these (URL without fragment), their document not yet paused.
  std::deque<std::pair<std::string, uint64_t>> navigations_;
  std::optional<FetchedPage> pending_;  // what the current navigation's document is answered with
  // The answered document of the current load: handed to the browser, then shown in its frame.
  enum class Document { kNone, kAnswered, kCommitted } document_ = Document::kNone;
  std::string body_;
  std::map<std::string, std::string> reasons_;  // URL -> why the page asked to navigate there
  std::string context_;                         // the main frame's current script context
  int64_t contextNumber_ = -1;                  // the same context's number
  std::pair<double, double> viewport_{-1, -1};
  std::shared_ptr<bool> lifetime_ = std::make_shared<bool>(true);  // for tasks that outlive us
};

}  // namespace platform
