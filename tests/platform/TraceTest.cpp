// The trace's escaping and URL redaction, which every traced item relies on to keep secrets out.
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TraceTest, FieldsEscapeLineBreaksBackslashAndSeparator) {
  EXPECT_EQ(platform::traceField("a\r\nb\\c|d"), "a\\r\\nb\\\\c\\|d");
  EXPECT_EQ(platform::traceField("plain 文字"), "plain 文字");
}

TEST(TraceTest, UrlsLoseSecretValuesAndFragment) {
  const std::string dots = "\xE2\x80\xA6";
  struct Case {
    const char* url;
    std::string shown;
  } cases[] = {
      {"https://h/p?uid=1&token=abc&appKey=k&x=2",
       "https://h/p?uid=1&token=" + dots + "&appKey=" + dots + "&x=2"},
      {"http://h/p?SESSIONID=s&Signature=z#frag",
       "http://h/p?SESSIONID=" + dots + "&Signature=" + dots},
      // No query: the items are what follows "://".
      {"irm://token=t&uid=9", "irm://token=" + dots + "&uid=9"},
      // A value that looks like a name is not a name; items without "=" stay.
      {"https://h/?a=token&secret&b=", "https://h/?a=token&secret&b="},
      {"https://h/?mysecret=", "https://h/?mysecret=" + dots},
      {"https://h/path#access_token=zz", "https://h/path"},
      {"no-scheme-here", "no-scheme-here"},
      {"https://h/?q=a|b", "https://h/?q=a\\|b"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::traceURL(c.url), c.shown) << c.url;
}

TEST(TraceTest, ObserversSeeLinesUntilRemoved) {
  std::vector<std::string> seen;
  int id = platform::addTraceObserver([&](std::string_view kind, std::string_view detail) {
    seen.push_back(std::string(kind) + " " + std::string(detail));
  });
  platform::trace("alert", "T|M|OK");
  platform::removeTraceObserver(id);
  platform::trace("alert", "unseen");
  EXPECT_EQ(seen, std::vector<std::string>{"alert T|M|OK"});
}

}  // namespace
