// The cookie storage: which sites a Domain attribute may name (public suffixes, IP addresses),
// repeated attributes, size limits, the per-domain and overall bounds with their eviction order,
// and expiry on the test's wall clock.
#include "platform/NSHTTPCookieStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/WallClock.h"

using namespace platform;

namespace {

constexpr double kNow = 1772442303;

class NSHTTPCookieStorageRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { WallClock::set(kNow); }
  void TearDown() override { WallClock::reset(); }

  static std::vector<std::string> names(const NSHTTPCookieStorage& s) {
    std::vector<std::string> out;
    for (const auto& c : s.cookies()) out.push_back(c.name);
    return out;
  }
  static bool has(const NSHTTPCookieStorage& s, const std::string& name) {
    auto all = names(s);
    return std::find(all.begin(), all.end(), name) != all.end();
  }
};

TEST_F(NSHTTPCookieStorageRulesTest, DomainAttributeReachesOnlyItsOwnSites) {
  struct Case {
    const char* from;
    const char* header;
    std::optional<std::string> storedDomain;  // none: refused
    std::vector<const char*> sentTo;
    std::vector<const char*> notSentTo;
  } cases[] = {
      {"http://a.example.com/",
       "sid=1; Domain=com",
       std::nullopt,
       {},
       {"http://other.com/", "http://a.example.com/"}},
      {"http://a.example.com/", "sid=1; Domain=.COM", std::nullopt, {}, {"http://other.com/"}},
      {"http://shop.example.co.uk/",
       "sid=1; Domain=co.uk",
       std::nullopt,
       {},
       {"http://other.co.uk/"}},
      // The list's private part counts too.
      {"http://me.github.io/",
       "sid=1; Domain=github.io",
       std::nullopt,
       {},
       {"http://you.github.io/"}},
      {"http://a.localhost/", "sid=1; Domain=localhost", std::nullopt, {}, {"http://localhost/"}},
      // A public suffix that is the host itself: a host-only cookie.
      {"http://localhost/",
       "sid=1; Domain=localhost",
       "localhost",
       {"http://localhost/x"},
       {"http://a.localhost/"}},
      {"http://co.uk/",
       "sid=1; Domain=.co.uk",
       "co.uk",
       {"http://co.uk/"},
       {"http://example.co.uk/"}},
      // A registrable domain is fine.
      {"http://a.example.com/",
       "sid=1; Domain=Example.COM",
       ".example.com",
       {"http://b.example.com/", "http://example.com/", "http://a.b.example.com/"},
       {"http://example.org/", "http://badexample.com/"}},
      {"http://me.github.io/",
       "sid=1; Domain=me.github.io",
       ".me.github.io",
       {"http://x.me.github.io/"},
       {"http://you.github.io/"}},
      // On an address, only the address itself, and host-only.
      {"http://127.0.0.1/",
       "sid=1; Domain=0.1",
       std::nullopt,
       {},
       {"http://127.5.0.1/", "http://127.0.0.1/"}},
      {"http://127.0.0.1/", "sid=1; Domain=0.0.1", std::nullopt, {}, {"http://127.0.0.1/"}},
      {"http://127.0.0.1/", "sid=1; Domain=1", std::nullopt, {}, {"http://127.0.0.1/"}},
      {"http://127.0.0.1:8080/",
       "sid=1; Domain=127.0.0.1",
       "127.0.0.1",
       {"http://127.0.0.1/", "http://127.0.0.1:9090/"},
       {"http://127.5.0.1/"}},
      {"http://[::1]/",
       "sid=1; Domain=::1",
       "[::1]",
       {"http://[::1]:8080/"},
       {"http://[::2]/", "http://127.0.0.1/"}},
      {"http://[::1]/", "sid=1; Domain=[0:0::1]", "[::1]", {"http://[::1]/"}, {}},
      {"http://[::1]/", "sid=1; Domain=1", std::nullopt, {}, {"http://[::1]/"}},
      {"http://a.example.com/", "sid=1; Domain=127.0.0.1", std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.header);
    NSHTTPCookieStorage s;
    EXPECT_EQ(s.setCookieFromHeader(c.from, c.header), c.storedDomain.has_value());
    auto stored = s.cookies();
    if (c.storedDomain) {
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored[0].domain, *c.storedDomain);
    } else {
      EXPECT_TRUE(stored.empty());
    }
    for (const char* url : c.sentTo) EXPECT_EQ(s.cookieHeaderForURL(url), "sid=1") << url;
    for (const char* url : c.notSentTo) EXPECT_EQ(s.cookieHeaderForURL(url), std::nullopt) << url;
  }
}

TEST_F(NSHTTPCookieStorageRulesTest, LastOfARepeatedAttributeCounts) {
  struct Case {
    const char* from;
    const char* header;
    std::optional<std::string> domain;  // none: nothing kept
    std::string path;
    std::optional<double> expires;
  } cases[] = {
      {"http://home.example.org/", "sid=1; domain=home.example.com; domain=home.example.org",
       ".home.example.org", "/", std::nullopt},
      {"http://home.example.org/", "sid=1; domain=home.example.org; domain=home.example.com",
       std::nullopt, "", std::nullopt},
      // An empty Domain is no attribute; "." is an empty one (host-only).
      {"http://a.example.com/", "sid=1; Domain=example.com; Domain=", ".example.com", "/",
       std::nullopt},
      {"http://a.example.com/", "sid=1; Domain=example.com; Domain=.", "a.example.com", "/",
       std::nullopt},
      // An empty or relative Path is the default path.
      {"http://a.example.com/dir/page", "sid=1; path=/dog; path=", "a.example.com", "/dir",
       std::nullopt},
      {"http://a.example.com/dir/page", "sid=1; path=/dog; path=cat", "a.example.com", "/dir",
       std::nullopt},
      {"http://a.example.com/dir/page", "sid=1; path=/; path=/dog", "a.example.com", "/dog",
       std::nullopt},
      {"http://a.example.com/", "sid=1; Max-Age=0; Max-Age=60", "a.example.com", "/", kNow + 60},
      {"http://a.example.com/", "sid=1; Max-Age=60; Max-Age=0", std::nullopt, "", std::nullopt},
      {"http://a.example.com/", "sid=1; Max-Age=60; Max-Age=+5; Max-Age=1x", "a.example.com", "/",
       kNow + 60},
      // Max-Age wins over Expires wherever it stands.
      {"http://a.example.com/", "sid=1; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:01 GMT",
       "a.example.com", "/", kNow + 60},
      {"http://a.example.com/",
       "sid=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT; Expires=Wed, 01 Jan 2098 00:00:00 GMT",
       "a.example.com", "/", 4039372800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.header);
    NSHTTPCookieStorage s;
    EXPECT_TRUE(s.setCookieFromHeader(c.from, c.header) || !c.domain);
    auto stored = s.cookies();
    if (!c.domain) {
      EXPECT_TRUE(stored.empty());
      continue;
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].domain, *c.domain);
    EXPECT_EQ(stored[0].path, c.path);
    EXPECT_EQ(stored[0].expiresDate, c.expires);
  }
  // The default-path cookie above is sent where its path says.
  NSHTTPCookieStorage s;
  ASSERT_TRUE(s.setCookieFromHeader("http://a.example.com/dir/page", "sid=1; path=/dog; path="));
  EXPECT_EQ(s.cookieHeaderForURL("http://a.example.com/dir/other"), "sid=1");
  EXPECT_EQ(s.cookieHeaderForURL("http://a.example.com/dog"), std::nullopt);
}

TEST_F(NSHTTPCookieStorageRulesTest, OversizedCookiesAndControlCharactersAreRefused) {
  struct Case {
    std::string header;
    bool kept;
  } cases[] = {
      {"n=" + std::string(4095, 'v'), true},
      {"n=" + std::string(4096, 'v'), false},
      {"a=b\tc", true},
      {"a=b\x01"
       "c",
       false},
      {std::string("a=b\0c", 5), false},
      {"a\x7f=b", false},
      // An attribute value over 1 KiB is ignored, not the cookie.
      {"n=v; Path=/" + std::string(1024, 'p'), true},
      {"n=v; Domain=" + std::string(1025, 'x') + ".example.com", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.substr(0, 40));
    NSHTTPCookieStorage s;
    EXPECT_EQ(s.setCookieFromHeader("http://a.example.com/", c.header), c.kept);
    EXPECT_EQ(s.cookies().size(), c.kept ? 1u : 0u);
  }
  NSHTTPCookieStorage s;
  ASSERT_TRUE(
      s.setCookieFromHeader("http://a.example.com/", "n=v; Domain=" + std::string(1025, 'x')));
  EXPECT_EQ(s.cookies()[0].domain, "a.example.com");
}

TEST_F(NSHTTPCookieStorageRulesTest, ReplacingKeepsTheFirstCookiesPlaceAndDeletingTakesOnlyItsOwn) {
  NSHTTPCookieStorage s;
  ASSERT_TRUE(s.setCookieFromHeader("http://example.com/", "a=1"));
  ASSERT_TRUE(s.setCookieFromHeader("http://example.com/", "b=2"));
  ASSERT_TRUE(s.setCookieFromHeader("http://example.com/", "a=3"));
  ASSERT_TRUE(s.setCookieFromHeader("http://example.com/", "a=4; Domain=example.com"));
  EXPECT_EQ(s.cookieHeaderForURL("http://example.com/"), "a=3; b=2; a=4");
  auto all = s.cookies();
  ASSERT_EQ(all.size(), 3u);
  s.deleteCookie(all[0]);  // the host-only "a"
  EXPECT_EQ(s.cookieHeaderForURL("http://example.com/"), "b=2; a=4");
  for (const auto& c : s.cookies()) s.deleteCookie(c);
  EXPECT_TRUE(s.cookies().empty());
  EXPECT_EQ(s.cookieHeaderForURL("http://example.com/"), std::nullopt);
}

// Per registrable domain: a host's, its subdomains' and the domain's own cookies together.
TEST_F(NSHTTPCookieStorageRulesTest, PerDomainBoundTakesTheLeastRecentlyUsedFirst) {
  NSHTTPCookieStorage s;
  const size_t bound = NSHTTPCookieStorage::kMaxCookiesPerDomain;
  ASSERT_TRUE(s.setCookieFromHeader("http://example.org/", "other=1"));
  ASSERT_TRUE(s.setCookieFromHeader("http://a.example.com/", "sent=1"));
  ASSERT_TRUE(s.setCookieFromHeader("http://a.example.com/", "reset=1"));
  ASSERT_TRUE(s.setCookieFromHeader("http://b.example.com/", "wide=1; Domain=example.com"));
  for (size_t i = 3; i < bound; ++i)
    ASSERT_TRUE(s.setCookieFromHeader("http://b.example.com/", "c" + std::to_string(i) + "=1"));
  ASSERT_EQ(s.cookies().size(), bound + 1);
  // Used since: "sent" by a lookup, "reset" by being set again.
  ASSERT_TRUE(s.cookieHeaderForURL("http://a.example.com/x")->starts_with("sent=1"));
  ASSERT_TRUE(s.setCookieFromHeader("http://a.example.com/", "reset=2"));

  ASSERT_TRUE(s.setCookieFromHeader("http://c.example.com/", "new=1"));
  EXPECT_EQ(s.cookies().size(), bound + 1);
  EXPECT_FALSE(has(s, "c3"));  // the least recently used in the domain
  for (const char* kept : {"other", "sent", "reset", "new", "c4"}) EXPECT_TRUE(has(s, kept));
  ASSERT_TRUE(s.setCookieFromHeader("http://c.example.com/", "new2=1"));
  EXPECT_FALSE(has(s, "c4"));
  EXPECT_TRUE(has(s, "wide"));  // used by the lookup on a.example.com
}

TEST_F(NSHTTPCookieStorageRulesTest, OverallBoundTakesTheLeastRecentlyUsedFirst) {
  NSHTTPCookieStorage s;
  const size_t perSite = 100;
  const size_t sites = NSHTTPCookieStorage::kMaxCookies / perSite;
  for (size_t site = 0; site < sites; ++site) {
    for (size_t i = 0; i < perSite; ++i) {
      ASSERT_TRUE(
          s.setCookieFromHeader("http://site" + std::to_string(site) + ".com/",
                                "c" + std::to_string(site) + "_" + std::to_string(i) + "=1"));
    }
  }
  ASSERT_EQ(s.cookies().size(), NSHTTPCookieStorage::kMaxCookies);
  ASSERT_TRUE(s.cookieHeaderForURL("http://site0.com/"));  // all of site0's are used now
  ASSERT_TRUE(s.setCookieFromHeader("http://new.com/", "n1=1"));
  ASSERT_TRUE(s.setCookieFromHeader("http://new.com/", "n2=1"));
  EXPECT_EQ(s.cookies().size(), NSHTTPCookieStorage::kMaxCookies);
  for (const char* gone : {"c1_0", "c1_1"}) EXPECT_FALSE(has(s, gone));
  for (const char* kept : {"c0_0", "c1_2", "n1", "n2"}) EXPECT_TRUE(has(s, kept));
}

TEST_F(NSHTTPCookieStorageRulesTest, ExpiredCookiesGoOnLookupAndAddAndBeforeAnyOther) {
  NSHTTPCookieStorage s;
  const int hosts = 10, perHost = 100;
  for (int h = 0; h < hosts; ++h) {
    for (int i = 0; i < perHost; ++i) {
      ASSERT_TRUE(s.setCookieFromHeader("http://h" + std::to_string(h) + ".example/",
                                        "c" + std::to_string(i) + "=1; Max-Age=1"));
    }
  }
  ASSERT_TRUE(s.setCookieFromHeader("http://h0.example/", "session=1"));
  WallClock::advance(2);

  EXPECT_EQ(s.cookieHeaderForURL("http://h0.example/"), "session=1");
  for (const auto& c : s.cookies())
    EXPECT_TRUE(c.domain != "h0.example" || c.name == "session") << c.name;
  ASSERT_TRUE(s.setCookieFromHeader("http://other.example/", "added=1"));
  EXPECT_EQ(names(s), (std::vector<std::string>{"session", "added"}));

  // At the bound, the expired one goes rather than the least recently used.
  NSHTTPCookieStorage full;
  const size_t bound = NSHTTPCookieStorage::kMaxCookiesPerDomain;
  for (size_t i = 0; i + 1 < bound; ++i)
    ASSERT_TRUE(full.setCookieFromHeader("http://a.example.com/", "c" + std::to_string(i) + "=1"));
  ASSERT_TRUE(full.setCookieFromHeader("http://a.example.com/", "brief=1; Max-Age=10"));
  WallClock::advance(11);
  ASSERT_TRUE(full.setCookieFromHeader("http://a.example.com/", "last=1"));
  EXPECT_EQ(full.cookies().size(), bound);
  EXPECT_FALSE(has(full, "brief"));
  EXPECT_TRUE(has(full, "c0"));
}

}  // namespace
