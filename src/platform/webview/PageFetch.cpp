/*
 * Carries a page load through a chain of single transfers. A load either posts an answer from the
 * cache or starts a hop; the transfer's handlers fill a shared Hop, and hopDone then fails, starts
 * the next hop or delivers the page. The counter in generation_ ties these steps together: stop()
 * and startHop() raise it, so a completion posted under an older number is dropped. The deadline
 * and redirect count are set once per load and carried across its hops.
 */
#include "platform/webview/PageFetch.h"

#include <chrono>

#include "platform/NSURL.h"
#include "platform/NSURLCache.h"
#include "platform/RunLoop.h"
#include "platform/URLParts.h"

namespace platform {

namespace {

// A URL that does not parse counts as another origin, so in doubt credentials are not sent on.
bool crossOrigin(const std::string& from, const std::string& to) {
  auto a = NSURL::URLWithString(from);
  auto b = NSURL::URLWithString(to);
  return !a || !b || !sameOrigin(*a, *b);
}

// Whether a Cache-Control field among `headers` holds the directive "no-store" (RFC 9111 §5.2),
// in either the request or the response: such a page is never kept.
bool forbidsStoring(const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    if (asciiLowercase(name) != "cache-control") continue;
    size_t start = 0;
    // For "max-age=0, No-Store" the first piece is cut to "max-age", the second trimmed and
    // lowercased to a match. The last piece ends at size(), which puts start past the end and
    // stops the loop.
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      std::string directive = value.substr(start, comma - start);
      directive = directive.substr(0, directive.find('='));
      size_t first = directive.find_first_not_of(" \t");
      size_t last = directive.find_last_not_of(" \t");
      // A blank piece, as in "a,,b", has no first character, and substr would throw on npos.
      if (first != std::string::npos &&
          asciiLowercase(directive.substr(first, last - first + 1)) == "no-store")
        return true;
      start = comma + 1;
    }
  }
  return false;
}

}  // namespace

// Owned jointly by the transfer's handlers and the posted task, so late data still has somewhere
// to go after the fetch is gone.
struct PageFetch::Hop {
  FetchedPage page;
  std::optional<NSError> error;
  std::string location;  // absolute, for 3xx replies
  bool fromCache = false;
};

PageFetch::~PageFetch() {
  stop();
}

void PageFetch::stop() {
  if (transfer_) transfer_->cancel();
  transfer_.reset();
  // Needed even without a transfer: a posted cache answer can only be stopped by this number.
  ++*generation_;
}

void PageFetch::load(const NSURLRequest& request) {
  stop();
  redirects_ = 0;
  double timeout = request.timeoutInterval > 0 ? request.timeoutInterval : 60;
  deadline_ = steadySeconds() + timeout * httpTimeoutScale();

  bool fromCache = request.cachePolicy == NSURLRequestReturnCacheDataElseLoad ||
                   request.cachePolicy == NSURLRequestReturnCacheDataDontLoad;
  if (fromCache) {
    auto cached = NSURLCache::sharedURLCache().cachedResponseForURL(request.url);
    // On a miss, DontLoad fails here without touching the network, while ElseLoad goes on to
    // startHop.
    if (cached || request.cachePolicy == NSURLRequestReturnCacheDataDontLoad) {
      auto hop = std::make_shared<Hop>();
      hop->page.request = request;
      hop->fromCache = true;
      if (cached) {
        hop->page.status = cached->statusCode;
        hop->page.contentType = cached->mimeType;
        hop->page.body = cached->body;
      } else {
        hop->error = NSError::urlError(NSURLErrorResourceUnavailable);
      }
      std::weak_ptr<uint64_t> gen = generation_;
      uint64_t expected = *generation_;
      // Posted, so that no handler runs inside load() itself.
      RunLoop::main().post([this, gen, expected, hop] {
        auto g = gen.lock();
        if (g && *g == expected) hopDone(*hop);
      });
      return;
    }
  }
  startHop(request);
}

void PageFetch::startHop(const NSURLRequest& request) {
  if (transfer_) transfer_->cancel();
  uint64_t expected = ++*generation_;
  std::weak_ptr<uint64_t> gen = generation_;
  auto hop = std::make_shared<Hop>();
  hop->page.request = request;
  HTTPTransfer::Handlers h;
  h.response = [hop](const NSHTTPURLResponse& r) {
    hop->page.status = r.statusCode;
    hop->page.headers = r.headers;
    hop->page.contentType = r.valueForHTTPHeaderField("Content-Type").value_or("");
    if (r.statusCode >= 300 && r.statusCode < 400) {
      if (auto location = r.valueForHTTPHeaderField("Location"))
        hop->location = httpResolveURL(hop->page.request.url, *location).value_or("");
    }
  };
  h.data = [hop](std::string_view piece) { hop->page.body.append(piece); };
  h.done = [this, gen, expected, hop](const std::optional<NSError>& e) {
    hop->error = e;
    RunLoop::main().post([this, gen, expected, hop] {
      auto g = gen.lock();
      if (!g || *g != expected) return;  // gone, or replaced by a newer load
      // Must come before hopDone, whose handlers may start another load or destroy this object.
      transfer_.reset();
      hopDone(*hop);
    });
  };
  transfer_ = HTTPTransfer::start(request, HTTPTransfer::Redirects::kDeliver, std::move(h));
}

void PageFetch::hopDone(Hop& hop) {
  if (hop.error) return handlers_.failed(*hop.error);
  const NSURLRequest& request = hop.page.request;
  long status = hop.page.status;
  // A 3xx reply without a usable Location is delivered as the page.
  bool redirect = status >= 300 && status < 400 && !hop.location.empty();
  if (redirect) {
    NSURLRequest next = request;
    next.url = hop.location;
    // A HEAD stays a HEAD, and a 301 to a PUT keeps its method and body.
    bool toGet = (status == 303 && next.HTTPMethod != "HEAD") ||
                 ((status == 301 || status == 302) && next.HTTPMethod == "POST");
    if (toGet) {
      next.HTTPMethod = "GET";
      next.HTTPBody.reset();
      next.setValueForHTTPHeaderField(std::nullopt, "Content-Type");
    }
    // Judged after the change to GET: a POST answered by 303 has lost its body and may cross
    // origins.
    bool credentials = (next.HTTPBody && !next.HTTPBody->empty()) ||
                       next.valueForHTTPHeaderField("Authorization") ||
                       next.valueForHTTPHeaderField("Cookie");
    if (!(credentials && crossOrigin(request.url, next.url))) {
      if (++redirects_ > HTTPTransfer::kMaxRedirects)
        return handlers_.failed(NSError::urlError(NSURLErrorHTTPTooManyRedirects));
      double remaining = deadline_ - steadySeconds();
      if (remaining <= 0) return handlers_.failed(NSError::urlError(NSURLErrorTimedOut));
      // Undoes the scale applied in load(): with scale 2 and 90 seconds remaining, the next
      // request gets 45.
      next.timeoutInterval = remaining / httpTimeoutScale();
      // Copied to locals because the handler may destroy this object; no member may be read until
      // the check below passes.
      std::weak_ptr<uint64_t> gen = generation_;
      uint64_t expected = *generation_;
      auto refused = handlers_.redirect(next, request.url);
      auto g = gen.lock();
      if (!g || *g != expected) return;  // the decision started another load or dropped us
      if (refused) return handlers_.failed(*refused);
      return startHop(next);
    }
  }
  if (status >= 200 && status < 300 && !hop.fromCache) {
    auto& cache = NSURLCache::sharedURLCache();
    if (forbidsStoring(hop.page.headers) || forbidsStoring(request.headers)) {
      cache.removeCachedResponseForURL(request.url);  // an older copy is not to be shown either
    } else {
      cache.storeCachedResponse(request.url, {status, hop.page.contentType, hop.page.body});
    }
  }
  handlers_.page(std::move(hop.page));
}

}  // namespace platform
