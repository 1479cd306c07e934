// Redirects are not followed by the HTTP engine but handed back, so the web view asks its
// delegate about every URL. A redirect changes the method as browsers do (303, and 301/302 after
// a POST, become a GET without body); one that would carry a body or explicit credentials to
// another origin is not followed, and its reply is the page.
#include "platform/webview/HeadlessWebViewEngine.h"

#include <chrono>

#include "platform/RunLoop.h"
#include "platform/URLCache.h"
#include "platform/URLParts.h"

namespace platform {

namespace {

double steadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool crossOrigin(const std::string& from, const std::string& to) {
  auto a = NSURL::URLWithString(from);
  auto b = NSURL::URLWithString(to);
  return !a || !b || !sameOrigin(*a, *b);
}

}  // namespace

struct HeadlessWebViewEngine::Hop {
  NSURLRequest request;
  std::optional<NSError> error;
  long status = 0;
  std::string location;  // absolute, for 3xx replies
  std::string contentType;
  std::string body;
};

HeadlessWebViewEngine::~HeadlessWebViewEngine() {
  stop();
}

void HeadlessWebViewEngine::stop() {
  if (transfer_) transfer_->cancel();
  transfer_.reset();
  ++*generation_;
}

void HeadlessWebViewEngine::load(const NSURLRequest& request) {
  stop();
  redirects_ = 0;
  double timeout = request.timeoutInterval > 0 ? request.timeoutInterval : 60;
  deadline_ = steadyNow() + timeout * httpTimeoutScale();

  bool fromCache = request.cachePolicy == NSURLRequestReturnCacheDataElseLoad ||
                   request.cachePolicy == NSURLRequestReturnCacheDataDontLoad;
  if (fromCache) {
    auto cached = URLCache::sharedURLCache().cachedResponseForURL(request.url);
    if (cached || request.cachePolicy == NSURLRequestReturnCacheDataDontLoad) {
      auto hop = std::make_shared<Hop>();
      hop->request = request;
      if (cached) {
        hop->status = cached->statusCode;
        hop->contentType = cached->mimeType;
        hop->body = cached->body;
      } else {
        hop->error = NSError::urlError(NSURLErrorResourceUnavailable);
      }
      std::weak_ptr<uint64_t> gen = generation_;
      uint64_t expected = *generation_;
      RunLoop::main().post([this, gen, expected, hop] {
        auto g = gen.lock();
        if (g && *g == expected) hopDone(*hop);
      });
      return;
    }
  }
  startHop(request);
}

void HeadlessWebViewEngine::startHop(const NSURLRequest& request) {
  if (transfer_) transfer_->cancel();
  uint64_t expected = ++*generation_;
  std::weak_ptr<uint64_t> gen = generation_;
  auto hop = std::make_shared<Hop>();
  hop->request = request;
  HTTPTransfer::Handlers h;
  h.response = [hop](const NSHTTPURLResponse& r) {
    hop->status = r.statusCode;
    hop->contentType = r.valueForHTTPHeaderField("Content-Type").value_or("");
    if (r.statusCode >= 300 && r.statusCode < 400) {
      if (auto location = r.valueForHTTPHeaderField("Location"))
        hop->location = httpResolveURL(hop->request.url, *location).value_or("");
    }
  };
  h.data = [hop](std::string_view piece) { hop->body.append(piece); };
  h.done = [this, gen, expected, hop](const std::optional<NSError>& e) {
    hop->error = e;
    RunLoop::main().post([this, gen, expected, hop] {
      auto g = gen.lock();
      if (!g || *g != expected) return;  // gone, or replaced by a newer load
      transfer_.reset();
      hopDone(*hop);
    });
  };
  transfer_ = HTTPTransfer::start(request, HTTPTransfer::Redirects::kDeliver, std::move(h));
}

void HeadlessWebViewEngine::fail(const NSError& error) {
  host_.engineDidFailLoad(error);
}

void HeadlessWebViewEngine::hopDone(const Hop& hop) {
  if (hop.error) return fail(*hop.error);
  bool redirect = hop.status >= 300 && hop.status < 400 && !hop.location.empty();
  if (redirect) {
    NSURLRequest next = hop.request;
    next.url = hop.location;
    bool toGet = (hop.status == 303 && next.HTTPMethod != "HEAD") ||
                 ((hop.status == 301 || hop.status == 302) && next.HTTPMethod == "POST");
    if (toGet) {
      next.HTTPMethod = "GET";
      next.HTTPBody.reset();
      next.setValueForHTTPHeaderField(std::nullopt, "Content-Type");
    }
    bool credentials = (next.HTTPBody && !next.HTTPBody->empty()) ||
                       next.valueForHTTPHeaderField("Authorization") ||
                       next.valueForHTTPHeaderField("Cookie");
    if (!(credentials && crossOrigin(hop.request.url, next.url))) {
      if (++redirects_ > HTTPTransfer::kMaxRedirects)
        return fail(NSError::urlError(NSURLErrorHTTPTooManyRedirects));
      double remaining = deadline_ - steadyNow();
      if (remaining <= 0) return fail(NSError::urlError(NSURLErrorTimedOut));
      next.timeoutInterval = remaining / httpTimeoutScale();
      std::weak_ptr<uint64_t> gen = generation_;
      uint64_t expected = *generation_;
      auto refused = host_.engineWillRedirect(next);
      auto g = gen.lock();
      if (!g || *g != expected) return;  // the delegate started another load or dropped us
      if (refused) return fail(*refused);
      return startHop(next);
    }
  }
  std::weak_ptr<uint64_t> gen = generation_;
  uint64_t expected = *generation_;
  host_.engineDidReceiveResponse(hop.request, hop.status);
  auto g = gen.lock();
  if (!g || *g != expected) return;
  if (hop.status >= 200 && hop.status < 300) {
    URLCache::sharedURLCache().storeCachedResponse(hop.request.url,
                                                   {hop.status, hop.contentType, hop.body});
  }
  host_.engineDidFinishLoad(hop.body);
}

}  // namespace platform
