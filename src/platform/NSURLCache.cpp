// Loads finish on the main thread, but clearing may come from anywhere: one mutex over a list in
// order of use and an index by URL, so that a store, a read and an eviction are each constant
// time.
#include "platform/NSURLCache.h"

namespace platform {

NSURLCache& NSURLCache::sharedURLCache() {
  static NSURLCache cache;
  return cache;
}

size_t NSURLCache::cost(const Entry& entry) {
  // The list node and the index's node and key, roughly: many tiny pages still fill the cache.
  constexpr size_t kPerEntry = sizeof(Entry) + 4 * sizeof(void*);
  return kPerEntry + 2 * entry.url.size() + entry.response.mimeType.size() +
         entry.response.body.size();
}

void NSURLCache::erase(Entries::iterator it) {
  usage_ -= cost(*it);
  byURL_.erase(it->url);
  entries_.erase(it);
}

void NSURLCache::storeCachedResponse(const std::string& url, CachedURLResponse response) {
  std::lock_guard lock(mutex_);
  if (auto it = byURL_.find(url); it != byURL_.end()) erase(it->second);
  Entry entry{url, std::move(response)};
  size_t size = cost(entry);
  if (size > kDefaultMemoryCapacity) return;
  while (usage_ + size > kDefaultMemoryCapacity) erase(std::prev(entries_.end()));
  entries_.push_front(std::move(entry));
  byURL_.emplace(url, entries_.begin());
  usage_ += size;
}

std::optional<CachedURLResponse> NSURLCache::cachedResponseForURL(const std::string& url) {
  std::lock_guard lock(mutex_);
  auto it = byURL_.find(url);
  if (it == byURL_.end()) return std::nullopt;
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->response;
}

void NSURLCache::removeCachedResponseForURL(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (auto it = byURL_.find(url); it != byURL_.end()) erase(it->second);
}

void NSURLCache::removeAllCachedResponses() {
  std::lock_guard lock(mutex_);
  byURL_.clear();
  entries_.clear();
  usage_ = 0;
}

size_t NSURLCache::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

size_t NSURLCache::currentMemoryUsage() const {
  std::lock_guard lock(mutex_);
  return usage_;
}

}  // namespace platform
