// NSURLCache stand-in: an in-memory store of responses by URL, bounded by bytes. The web view
// records the pages it loads here and answers the cache policies that prefer cached data from it
// (there is no revalidation). Past its capacity the least recently stored or read go first.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

struct CachedURLResponse {
  long statusCode = 0;
  std::string mimeType;
  std::string body;
};

class NSURLCache {
 public:
  // What the platform's shared cache keeps in memory.
  static constexpr size_t kDefaultMemoryCapacity = 8 * 1024 * 1024;

  static NSURLCache& sharedURLCache();
  // Replaces what the URL had. A response that alone exceeds the capacity is not kept (and the
  // URL keeps nothing).
  void storeCachedResponse(const std::string& url, CachedURLResponse response);
  // Counts as a use: the entry is then the last to go.
  std::optional<CachedURLResponse> cachedResponseForURL(const std::string& url);
  void removeCachedResponseForURL(const std::string& url);
  void removeAllCachedResponses();
  size_t count() const;
  // Bytes of the entries kept (URL, type and body, and a fixed cost per entry); never more than
  // the capacity.
  size_t currentMemoryUsage() const;

 private:
  struct Entry {
    std::string url;
    CachedURLResponse response;
  };
  using Entries = std::list<Entry>;  // most recently used first
  static size_t cost(const Entry& entry);
  void erase(Entries::iterator it);

  mutable std::mutex mutex_;
  Entries entries_;
  std::unordered_map<std::string, Entries::iterator> byURL_;
  size_t usage_ = 0;
};

}  // namespace platform
