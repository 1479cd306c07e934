// A plain map under a mutex: loads finish on the main thread, but clearing may come from anywhere.
#include "platform/URLCache.h"

namespace platform {

URLCache& URLCache::sharedURLCache() {
  static URLCache cache;
  return cache;
}

void URLCache::storeCachedResponse(const std::string& url, CachedURLResponse response) {
  std::lock_guard lock(mutex_);
  entries_[url] = std::move(response);
}

std::optional<CachedURLResponse> URLCache::cachedResponseForURL(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(url);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void URLCache::removeAllCachedResponses() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

size_t URLCache::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

size_t URLCache::currentMemoryUsage() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& [url, r] : entries_) n += url.size() + r.body.size() + r.mimeType.size();
  return n;
}

}  // namespace platform
