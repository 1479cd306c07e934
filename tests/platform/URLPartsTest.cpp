// The normalised parts that cookies and loads compare: lower-case scheme and host, "/" for no path.
#include "platform/URLParts.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(URLPartsTest, SplitURLStillNormalisesForCookies) {
  // Unlike NSURL, which keeps the text as written, splitURL puts scheme and host in lower case and
  // turns a missing path into "/".
  auto p = splitURL("HTTP://Example.COM");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scheme, "http");
  EXPECT_EQ(p->host, "example.com");
  EXPECT_EQ(p->path, "/");
}
