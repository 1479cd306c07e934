// Loads are HTTP engine transfers; the result comes back to the main run loop, where a generation
// counter drops results of loads that were replaced. Redirects are not followed by the engine but
// handed back as navigations, so the delegate sees every URL.
#include "platform/WebView.h"

#include "platform/RunLoop.h"
#include "platform/URLCache.h"

namespace platform {

// Runs page loads for a headless view. loadRequest() and navigate() ask the delegate, then start()
// launches a transfer whose handlers fill one shared FetchResult. When the transfer ends, the
// result is posted to the main run loop and completed() reports a failure, follows a redirect by
// calling start() again, or stores the page. The view's own fields are changed there and not in
// the transfer's handlers, so they carry no lock.
struct UIWebView::FetchResult {
  std::optional<NSError> error;
  long status = 0;
  std::string location;  // absolute, for 3xx replies
  std::string contentType;
  std::string body;
};

UIWebView::UIWebView(CGRect frame)
    : UIView(frame),
      scrollView_(std::make_shared<UIScrollView>(CGRect{0, 0, frame.width, frame.height})),
      generation_(std::make_shared<uint64_t>(0)) {}

UIWebView::~UIWebView() {
  if (transfer_) transfer_->cancel();
  ++*generation_;
}

void UIWebView::loadRequest(const NSURLRequest& request) {
  auto self = weak_from_this().lock();  // the delegate may drop the view
  auto d = delegate();
  if (d && !d->webViewShouldStartLoadWithRequest(*this, request, UIWebViewNavigationTypeOther)) {
    return;
  }
  if (d) d->webViewDidStartLoad(*this);
  start(request, 0);
}

void UIWebView::navigate(const std::string& url, UIWebViewNavigationType type) {
  auto self = weak_from_this().lock();
  NSURLRequest request = NSURLRequest::requestWithURL(url);
  auto d = delegate();
  if (d && !d->webViewShouldStartLoadWithRequest(*this, request, type)) return;
  if (d) d->webViewDidStartLoad(*this);
  start(request, 0);
}

// Does nothing until a load has finished. Only the URL is reused, the one reached after redirects;
// navigate() builds a fresh request from it.
void UIWebView::reload() {
  if (current_) navigate(current_->url, UIWebViewNavigationTypeReload);
}

void UIWebView::stopLoading() {
  if (transfer_) transfer_->cancel();
  transfer_.reset();
  // Cancelling cannot recall a result already posted to the main run loop; the raised counter
  // makes that result stale. The delegate is not told, and the last finished page stays readable.
  ++*generation_;
  loading_ = false;
}

void UIWebView::start(const NSURLRequest& request, int redirects) {
  if (transfer_) transfer_->cancel();
  // If this load is number 4 and another start() makes the counter 5, the posted result of load 4
  // sees 5 and returns.
  uint64_t generation = ++*generation_;
  loading_ = true;
  auto weak = std::weak_ptr<UIView>(weak_from_this());
  auto gen = generation_;
  auto result = std::make_shared<FetchResult>();
  HTTPTransfer::Handlers h;
  h.response = [result, request](const NSHTTPURLResponse& r) {
    result->status = r.statusCode;
    result->contentType = r.valueForHTTPHeaderField("Content-Type").value_or("");
    if (r.statusCode >= 300 && r.statusCode < 400) {
      auto location = r.valueForHTTPHeaderField("Location");
      // A location that cannot be resolved stays empty, and completed() then treats the reply as a
      // page.
      if (location) result->location = httpResolveURL(request.url, *location).value_or("");
    }
  };
  h.data = [result](std::string_view piece) { result->body.append(piece); };
  h.done = [weak, gen, generation, request, redirects, result](const std::optional<NSError>& e) {
    result->error = e;
    RunLoop::main().post([weak, gen, generation, request, redirects, result] {
      auto view = std::static_pointer_cast<UIWebView>(weak.lock());
      if (!view || *gen != generation) return;  // gone, or replaced by a newer load
      // Must come before completed(), which may start the next transfer and store it in the same
      // field.
      view->transfer_.reset();
      view->completed(request, redirects, *result);
    });
  };
  transfer_ = HTTPTransfer::start(request, HTTPTransfer::Redirects::kDeliver, std::move(h));
}

void UIWebView::completed(const NSURLRequest& request, int redirects, const FetchResult& r) {
  auto self = shared_from_this();
  auto d = delegate();
  if (r.error) {
    loading_ = false;
    if (d) d->webViewDidFailLoadWithError(*this, *r.error);
    return;
  }
  if (r.status >= 300 && r.status < 400 && !r.location.empty()) {
    // The count is of redirects already followed, so the first request passes 0 and the limit
    // itself is still reached.
    if (redirects >= kMaxRedirects) {
      loading_ = false;
      if (d)
        d->webViewDidFailLoadWithError(*this, NSError::urlError(NSURLErrorHTTPTooManyRedirects));
      return;
    }
    NSURLRequest next = request;
    next.url = r.location;
    if (d && !d->webViewShouldStartLoadWithRequest(*this, next, UIWebViewNavigationTypeOther)) {
      loading_ = false;
      if (d)
        d->webViewDidFailLoadWithError(*this, {"WebKitErrorDomain", 102, "Frame load interrupted"});
      return;
    }
    start(next, redirects + 1);
    return;
  }
  // The page is stored before the delegate hears of it, so its callback can read it. An HTTP error
  // such as 404 also finishes here with its body, but only 2xx replies are cached.
  current_ = request;
  status_ = r.status;
  body_ = r.body;
  loading_ = false;
  if (r.status >= 200 && r.status < 300) {
    URLCache::sharedURLCache().storeCachedResponse(request.url, {r.status, r.contentType, r.body});
  }
  if (d) d->webViewDidFinishLoad(*this);
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  scripts_.push_back(script);
  return scriptHandler_ ? scriptHandler_(script) : std::string();
}

}  // namespace platform
