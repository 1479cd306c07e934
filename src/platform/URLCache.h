// NSURLCache stand-in: an in-memory store of responses by URL. The web view records what it
// loads here; it does not answer requests from it (there is no revalidation).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

struct CachedURLResponse {
  long statusCode = 0;
  std::string mimeType;
  std::string body;
};

class URLCache {
 public:
  static URLCache& sharedURLCache();
  void storeCachedResponse(const std::string& url, CachedURLResponse response);
  std::optional<CachedURLResponse> cachedResponseForURL(const std::string& url) const;
  void removeAllCachedResponses();
  size_t count() const;
  size_t currentMemoryUsage() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, CachedURLResponse> entries_;
};

using NSURLCache = URLCache;

}  // namespace platform
