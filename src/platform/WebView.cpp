// Loads run on the global queue with their own libcurl easy handle; the result comes back to the
// main run loop, where a generation counter drops results of loads that were replaced. Redirects
// are not followed by libcurl but handed back as navigations, so the delegate sees every URL.
#include "platform/WebView.h"

#include <curl/curl.h>

#include "platform/Dispatch.h"
#include "platform/HTTPCookieStorage.h"
#include "platform/URLCache.h"
#include "platform/URLParts.h"

namespace platform {

struct UIWebView::FetchResult {
  CURLcode code = CURLE_OK;
  std::string error;
  long status = 0;
  std::string location;  // absolute, for 3xx replies
  std::string contentType;
  std::string body;
  bool tooLarge = false;
};

namespace {

constexpr size_t kMaxBody = 16 << 20;
constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Sink {
  std::string* body;
  bool* tooLarge;
  std::vector<std::string> setCookies;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  if (sink->body->size() + len > kMaxBody) {
    *sink->tooLarge = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, len);
  return len;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::string line(data, size * n);
  const std::string key = "set-cookie:";
  if (line.size() > key.size()) {
    std::string head = line.substr(0, key.size());
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == key) {
      std::string v = line.substr(key.size());
      while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
      sink->setCookies.push_back(v);
    }
  }
  return size * n;
}

void ensureCurl() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)ready;
}

// Maps transfer failures to the URL error codes pages and delegates know.
int64_t urlErrorCode(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return -1001;
    case CURLE_COULDNT_RESOLVE_HOST:
      return -1003;
    case CURLE_COULDNT_CONNECT:
      return -1004;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return -1002;
    case CURLE_PEER_FAILED_VERIFICATION:
      return -1202;
    default:
      return -1;
  }
}

}  // namespace

UIWebView::UIWebView(CGRect frame)
    : UIView(frame),
      scrollView_(std::make_shared<UIScrollView>(CGRect{0, 0, frame.width, frame.height})),
      generation_(std::make_shared<uint64_t>(0)) {}

UIWebView::~UIWebView() {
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

void UIWebView::reload() {
  if (current_) navigate(current_->url, UIWebViewNavigationTypeReload);
}

void UIWebView::stopLoading() {
  ++*generation_;
  loading_ = false;
}

void UIWebView::start(const NSURLRequest& request, int redirects) {
  uint64_t generation = ++*generation_;
  loading_ = true;
  auto weak = std::weak_ptr<UIView>(weak_from_this());
  auto gen = generation_;
  auto finish = [weak, gen, generation, request, redirects](FetchResult result) {
    dispatchMainAsync([weak, gen, generation, request, redirects, result = std::move(result)] {
      auto view = std::static_pointer_cast<UIWebView>(weak.lock());
      if (!view || *gen != generation) return;  // gone, or replaced by a newer load
      view->completed(request, redirects, result);
    });
  };
  auto parts = splitURL(request.url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
    FetchResult r;
    r.code = CURLE_UNSUPPORTED_PROTOCOL;
    r.error = "unsupported URL";
    finish(std::move(r));
    return;
  }
  std::optional<std::string> cookie =
      HTTPCookieStorage::sharedHTTPCookieStorage().cookieHeaderForURL(request.url);
  dispatchGlobalAsync([request, cookie, finish] {
    ensureCurl();
    FetchResult r;
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
      r.code = CURLE_FAILED_INIT;
      r.error = "cannot start a transfer";
      finish(std::move(r));
      return;
    }
    Sink sink{&r.body, &r.tooLarge, {}};
    std::unique_ptr<curl_slist, ListFree> headers;
    if (cookie) headers.reset(curl_slist_append(nullptr, ("Cookie: " + *cookie).c_str()));
    CURL* c = curl.get();
    long totalMs =
        request.timeoutInterval > 0 ? static_cast<long>(request.timeoutInterval * 1000) : 60000;
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // redirects go through the delegate
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT,
                     "Mozilla/5.0 (iPhone; CPU iPhone OS like Mac OS X) gameshell");
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
    r.code = curl_easy_perform(c);
    if (r.code != CURLE_OK) {
      r.error = r.tooLarge ? "page too large" : curl_easy_strerror(r.code);
    } else {
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
      char* loc = nullptr;
      if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &loc) == CURLE_OK && loc) r.location = loc;
      char* type = nullptr;
      if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        r.contentType = type;
    }
    // Cookies count as received even when the load is later abandoned, as with a real stack.
    for (const auto& h : sink.setCookies) {
      HTTPCookieStorage::sharedHTTPCookieStorage().setCookieFromHeader(request.url, h);
    }
    finish(std::move(r));
  });
}

void UIWebView::completed(const NSURLRequest& request, int redirects, const FetchResult& r) {
  auto self = shared_from_this();
  auto d = delegate();
  if (r.code != CURLE_OK) {
    loading_ = false;
    if (d) d->webViewDidFailLoadWithError(*this, {kURLErrorDomain, urlErrorCode(r.code), r.error});
    return;
  }
  if (r.status >= 300 && r.status < 400 && !r.location.empty()) {
    if (redirects >= kMaxRedirects) {
      loading_ = false;
      if (d) d->webViewDidFailLoadWithError(*this, {kURLErrorDomain, -1007, "too many redirects"});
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
