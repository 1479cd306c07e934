// A headless UIWebView: loadRequest fetches the page through the HTTP engine (HTTPTransfer.h) and
// reports to its delegate on the main run loop. Redirects come back through the
// delegate's navigation decision like any other navigation (at most kMaxRedirects per load).
// Cookies go through HTTPCookieStorage, responses are recorded in URLCache. Scripts evaluated in
// the page are recorded and answered by a handler that a test or the host installs.
// Make web views with std::make_shared: a load reports back only while the view is owned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HTTPTransfer.h"
#include "platform/UIKit.h"
#include "platform/URLRequest.h"

namespace platform {

enum UIWebViewNavigationType {
  UIWebViewNavigationTypeLinkClicked = 0,
  UIWebViewNavigationTypeFormSubmitted = 1,
  UIWebViewNavigationTypeBackForward = 2,
  UIWebViewNavigationTypeReload = 3,
  UIWebViewNavigationTypeFormResubmitted = 4,
  UIWebViewNavigationTypeOther = 5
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
};

class UIWebView : public UIView {
 public:
  static constexpr int kMaxRedirects = HTTPTransfer::kMaxRedirects;

  explicit UIWebView(CGRect frame = {});
  ~UIWebView() override;

  void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

  // Call on the main thread. Asks the delegate (navigation type Other), then loads; a new load
  // abandons one in progress. Only http and https are fetched; other schemes fail the load.
  void loadRequest(const NSURLRequest& request);
  // A navigation started by the page (a link, a form, a script setting location): asked of the
  // delegate with `type`, loaded when allowed. Tests and the events file play the page this way.
  void navigate(const std::string& url,
                UIWebViewNavigationType type = UIWebViewNavigationTypeLinkClicked);
  void stopLoading();
  void reload();
  bool isLoading() const { return loading_; }

  // The last request loaded (after redirects) and its page.
  std::optional<NSURLRequest> request() const { return current_; }
  long statusCode() const { return status_; }
  const std::string& pageBody() const { return body_; }

  // Records the script; the answer is the handler's (empty text without one).
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
  void setScriptHandler(std::function<std::string(const std::string&)> handler) {
    scriptHandler_ = std::move(handler);
  }

  std::shared_ptr<UIScrollView> scrollView() const { return scrollView_; }
  bool scalesPageToFit = false;

 private:
  struct FetchResult;
  void start(const NSURLRequest& request, int redirects);
  void completed(const NSURLRequest& request, int redirects, const FetchResult& result);

  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::shared_ptr<UIScrollView> scrollView_;
  std::shared_ptr<uint64_t> generation_;  // shared with transfers so stale results are dropped
  std::shared_ptr<HTTPTransfer> transfer_;
  std::optional<NSURLRequest> current_;
  std::string body_;
  long status_ = 0;
  bool loading_ = false;
  std::vector<std::string> scripts_;
  std::function<std::string(const std::string&)> scriptHandler_;
};

}  // namespace platform
