// Fetches one page for a web view, the way every engine does: one HTTP engine transfer per hop,
// each redirect handed back to be decided as a navigation (changing the method as browsers do:
// 303, and 301/302 after a POST, become a GET without body; one that would carry a body or
// explicit credentials to another origin is not followed, and its reply is the page). The
// request's time-out spans the hops. Cache policies that prefer cached data are answered from
// NSURLCache; 2xx pages are stored there unless the request or the response says "no-store".
// Every callback on the main run loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/HTTPTransfer.h"
#include "platform/NSURLRequest.h"

namespace platform {

struct FetchedPage {
  NSURLRequest request;  // the one the page answers (after redirects)
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // as received; none from the cache
  std::string contentType;
  std::string body;
};

class PageFetch {
 public:
  struct Handlers {
    // A redirect from the URL given to `request`: empty to follow it, else the load fails with
    // the error returned.
    std::function<std::optional<NSError>(const NSURLRequest&, const std::string&)> redirect;
    std::function<void(FetchedPage)> page;
    std::function<void(const NSError&)> failed;
  };

  explicit PageFetch(Handlers handlers) : handlers_(std::move(handlers)) {}
  ~PageFetch();
  PageFetch(const PageFetch&) = delete;
  PageFetch& operator=(const PageFetch&) = delete;

  // Starts fetching an http or https request, ending any fetch in progress.
  void load(const NSURLRequest& request);
  // Ends the fetch in progress without a report.
  void stop();

 private:
  struct Hop;
  void startHop(const NSURLRequest& request);
  void hopDone(Hop& hop);

  Handlers handlers_;
  std::shared_ptr<HTTPTransfer> transfer_;
  // Shared with tasks on their way to the main run loop: a stale one finds another value (or
  // none, once the fetch is gone) and does nothing.
  std::shared_ptr<uint64_t> generation_ = std::make_shared<uint64_t>(0);
  double deadline_ = 0;  // steady seconds
  int redirects_ = 0;
};

}  // namespace platform
