// A UIWebView for a headless process. Every navigation, of any scheme (a load, a page's own
// navigation, a redirect, going back), is first asked of the delegate; only http and https ever
// reach the network, through the engine "webview.engine" chooses (webview/WebViewEngine.h).
// Loads report to the delegate on the main run loop (start, then finish or failure) and are
// traced as "web-load URL" (redacted); scripts evaluated in the page as "web-eval SCRIPT".
// "The current page" is the URL of the last load whose response arrived (after redirects); a
// failed load leaves it as it was. Cookies go through NSHTTPCookieStorage, pages into NSURLCache.
// Where the engine runs no page script (headless), a handler that a test or the host installs
// answers the scripts. Make web views with std::make_shared: a load reports back only while the
// view is owned.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HTTPTransfer.h"
#include "platform/NSURLRequest.h"
#include "platform/UIView.h"
#include "platform/webview/WebViewEngine.h"

namespace platform {

// UIDataDetectorTypes bits; only kept.
enum : unsigned {
  UIDataDetectorTypeNone = 0,
  UIDataDetectorTypePhoneNumber = 1,
  UIDataDetectorTypeLink = 2,
  UIDataDetectorTypeAll = ~0u
};

class UIWebView;

// Every operation is optional: the defaults allow the navigation and ignore the notices.
class UIWebViewDelegate {
 public:
  virtual ~UIWebViewDelegate() = default;
  virtual bool webViewShouldStartLoadWithRequest(UIWebView& /*webView*/,
                                                 const NSURLRequest& /*request*/,
                                                 UIWebViewNavigationType /*type*/) {
    return true;
  }
  virtual void webViewDidStartLoad(UIWebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(UIWebView& /*webView*/) {}
  virtual void webViewDidFailLoadWithError(UIWebView& /*webView*/, const NSError& /*error*/) {}
};

class UIScrollView : public UIView {
 public:
  using UIView::UIView;
  bool bounces = true;
  bool scrollEnabled = true;
};

class UIWebView : public UIView, private WebViewEngineHost {
 public:
  static constexpr int kMaxRedirects = HTTPTransfer::kMaxRedirects;
  // The back/forward list keeps the newest entries, and of each request a body up to this size;
  // an entry whose body was larger is loaded as a GET when gone back (or forward) to.
  static constexpr size_t kMaxHistoryEntries = 100;
  static constexpr size_t kMaxHistoryBodyBytes = 64 * 1024;

  explicit UIWebView(CGRect frame = {});
  ~UIWebView() override;

  void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

  // Call on the main thread. Asks the delegate (navigation type Other), then loads with the
  // request's method, body, headers, cache policy and time-out; a new load abandons one in
  // progress. Other schemes than http and https, when allowed, fail the load (unsupported URL).
  void loadRequest(const NSURLRequest& request);
  // A navigation started by the page (a link, a form): asked of the delegate with `type`,
  // loaded when allowed.
  void navigate(const std::string& url,
                UIWebViewNavigationType type = UIWebViewNavigationTypeLinkClicked);
  // As a page script setting location would: the delegate decides (type Other); an allowed http
  // or https navigation loads. Tests and the events file play the page this way.
  void navigateFromPage(const std::string& url) { navigate(url, UIWebViewNavigationTypeOther); }
  void stopLoading();
  void reload();
  bool isLoading() const { return loading_; }

  // History of the pages loaded in this view (the newest kMaxHistoryEntries).
  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<int>(history_.size()); }
  void goBack();
  void goForward();

  // The request of the current page (after redirects), its URL, status and body.
  std::optional<NSURLRequest> request() const { return current_; }
  std::optional<std::string> currentPageURL() const {
    return current_ ? std::optional<std::string>(current_->url) : std::nullopt;
  }
  // What a navigation the delegate is deciding comes from: the URL of the hop that redirects to
  // it while a redirect is decided, else the current page. Trust in a request (a page bridge, a
  // page marker) is trust in its source: a trusted page's redirect through another site is not
  // the trusted page's.
  std::optional<std::string> navigationSourceURL() const {
    return redirectSource_ ? redirectSource_ : currentPageURL();
  }
  long statusCode() const { return status_; }
  const std::string& pageBody() const { return body_; }

  // Records and traces the script ("web-eval", showing `traceText` instead of the script when
  // given: callers withhold what must not be logged) and returns the page's answer (without a
  // page script runtime, the handler's; empty text without one), waited for only when read.
  ScriptAnswer stringByEvaluatingJavaScriptFromString(const std::string& script,
                                                      std::optional<std::string> traceText = {});
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
  void setScriptHandler(std::function<std::string(const std::string&)> handler) {
    scriptHandler_ = std::move(handler);
  }

  std::shared_ptr<UIScrollView> scrollView() const { return scrollView_; }
  const char* engineName() const { return engine_->name(); }
  // What the page shows, as a PNG at the frame's size; empty where the engine shows nothing.
  std::optional<std::string> snapshotPNG() { return engine_->snapshotPNG(); }
  // Web views are numbered from 1 in the order they were made; loads that finished, from 1.
  int serialNumber() const { return serial_; }
  int finishedLoads() const { return finishedLoads_; }
  // Runs after every finished load of any web view, after its delegate (the host's screenshots).
  static void setFinishObserver(std::function<void(UIWebView&)> observer);
  bool scalesPageToFit = false;
  unsigned dataDetectorTypes = UIDataDetectorTypePhoneNumber;
  void setDataDetectorTypes(unsigned types) { dataDetectorTypes = types; }

 private:
  struct HistoryEntry {
    NSURLRequest request;
    size_t droppedBodyBytes = 0;  // a body too large to keep: the entry is loaded as a GET
  };
  static HistoryEntry historyEntry(const NSURLRequest& request);
  void goTo(int historyIndex);
  void startNavigation(const NSURLRequest& request, UIWebViewNavigationType type,
                       std::optional<int> historyIndex);
  std::optional<NSError> engineWillRedirect(const NSURLRequest& request,
                                            const std::string& from) override;
  void engineDidReceiveResponse(const NSURLRequest& request, long statusCode) override;
  void engineDidFinishLoad(const std::string& body) override;
  void engineDidFailLoad(const NSError& error) override;
  void engineDidRequestNavigation(const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  std::pair<double, double> engineViewportSize() const override {
    return {frame().width, frame().height};
  }

  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::shared_ptr<UIScrollView> scrollView_;
  std::unique_ptr<WebViewEngine> engine_;
  std::shared_ptr<uint64_t> generation_;  // shared with posted failures so stale ones are dropped
  std::optional<NSURLRequest> current_;
  std::string body_;
  long status_ = 0;
  bool loading_ = false;
  std::deque<HistoryEntry> history_;
  int index_ = -1;
  std::optional<int> pendingIndex_;  // the history entry a back or forward load goes to
  std::vector<std::string> scripts_;
  std::function<std::string(const std::string&)> scriptHandler_;
  std::optional<std::string> redirectSource_;  // while a redirect is decided
  int serial_ = 0;
  int finishedLoads_ = 0;
};

// The front web view: the topmost shown one in the key window's tree (presented view
// controllers above their presenters, later subviews above earlier ones); none when no web
// view is shown.
std::shared_ptr<UIWebView> frontWebView();

}  // namespace platform
