// The page cache's bound holds whatever the entries' sizes: many tiny pages fill it as surely as
// a few large ones, and the oldest go first.
#include <gtest/gtest.h>

#include <string>

#include "platform/NSURLCache.h"

using namespace platform;

namespace {

TEST(NSURLCacheTest, BoundedInBytesWhateverTheEntrySizes) {
  constexpr size_t kCapacity = 8u << 20;
  struct Case {
    size_t bodyBytes;
    int stores;
  } cases[] = {{0, 200000}, {100, 100000}, {4700, 4000}, {1u << 20, 20}};
  NSURLCache cache;
  for (const Case& c : cases) {
    cache.removeAllCachedResponses();
    auto key = [](int i) { return "http://127.0.0.1/page/" + std::to_string(i) + ".html"; };
    for (int i = 0; i < c.stores; ++i)
      cache.storeCachedResponse(key(i), {200, "text/html", std::string(c.bodyBytes, 'x')});
    EXPECT_LE(cache.currentMemoryUsage(), kCapacity) << c.bodyBytes;
    EXPECT_LT(cache.count(), static_cast<size_t>(c.stores)) << c.bodyBytes;
    EXPECT_GE(cache.currentMemoryUsage(), cache.count() * c.bodyBytes) << c.bodyBytes;
    // The newest are kept, the oldest gone.
    ASSERT_TRUE(cache.cachedResponseForURL(key(c.stores - 1))) << c.bodyBytes;
    EXPECT_EQ(cache.cachedResponseForURL(key(c.stores - 1))->body.size(), c.bodyBytes);
    EXPECT_FALSE(cache.cachedResponseForURL(key(0))) << c.bodyBytes;
    EXPECT_FALSE(cache.cachedResponseForURL(key(c.stores - 1 - static_cast<int>(cache.count()))))
        << c.bodyBytes;
  }
}

TEST(NSURLCacheTest, ReplacingAndRemovingKeepTheCount) {
  NSURLCache cache;
  cache.storeCachedResponse("http://a/", {200, "text/html", std::string(1000, 'a')});
  size_t one = cache.currentMemoryUsage();
  cache.storeCachedResponse("http://a/", {201, "text/plain", std::string(1000, 'b')});
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.currentMemoryUsage(), one + 1);  // "text/plain" is a byte longer
  EXPECT_EQ(cache.cachedResponseForURL("http://a/")->statusCode, 201);
  cache.storeCachedResponse("http://b/", {200, "", ""});
  cache.removeCachedResponseForURL("http://a/");
  cache.removeCachedResponseForURL("http://none/");
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_FALSE(cache.cachedResponseForURL("http://a/"));
  // Too large alone: not kept, and the URL's older copy is gone too.
  cache.storeCachedResponse("http://b/", {200, "", std::string((8u << 20) + 1, 'c')});
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.currentMemoryUsage(), 0u);
}

}  // namespace
