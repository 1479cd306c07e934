// The cookie storage's basic rules: host-only and domain cookies, paths, secure cookies, refused
// domains, expiry by Max-Age and replacement.
#include "platform/NSHTTPCookieStorage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

namespace {

TEST(NSHTTPCookieStorageBasicsTest, Rules) {
  NSHTTPCookieStorage s;
  EXPECT_TRUE(s.setCookieFromHeader("http://a.example.com/x/y", "host=1"));
  EXPECT_TRUE(s.setCookieFromHeader("http://a.example.com/", "dom=2; Domain=.Example.com"));
  EXPECT_TRUE(s.setCookieFromHeader("http://a.example.com/", "sec=3; Secure; Path=/"));
  EXPECT_FALSE(s.setCookieFromHeader("http://a.example.com/", "evil=4; Domain=other.com"));
  EXPECT_FALSE(s.setCookieFromHeader("http://a.example.com/", "novalue"));
  struct Case {
    const char* url;
    std::optional<std::string> header;
  } cases[] = {
      {"http://a.example.com/x/page", "host=1; dom=2"},
      {"http://a.example.com/other", "dom=2"},  // host cookie's path is /x
      {"http://b.example.com/x/", "dom=2"},     // host-only cookie stays on its host
      {"https://a.example.com/", "dom=2; sec=3"},
      {"http://other.com/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(s.cookieHeaderForURL(c.url), c.header) << c.url;
  EXPECT_TRUE(
      s.setCookieFromHeader("http://a.example.com/", "dom=gone; Domain=example.com; Max-Age=0"));
  EXPECT_EQ(s.cookieHeaderForURL("http://b.example.com/"), std::nullopt);
  EXPECT_TRUE(s.setCookieFromHeader("http://a.example.com/x/", "host=new"));
  EXPECT_EQ(s.cookies().size(), 2u);  // replaced, not added
}

}  // namespace
