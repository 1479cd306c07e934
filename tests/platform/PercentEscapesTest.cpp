// Percent escapes both ways: which characters stay, the CoreFoundation lists, and the inputs that
// give no text when escapes are replaced.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/PercentEscapes.h"

using namespace platform;

TEST(PercentEscapesTest, AddingEscapesWhatMayNotStandInAURL) {
  struct Case {
    std::string input, expected;
  } cases[] = {
      {"", ""},
      {"AZaz09;/?:@&=+$,-_.!~*'()", "AZaz09;/?:@&=+$,-_.!~*'()"},
      {" \"#%<>[\\]^`{|}", "%20%22%23%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
      {"\x01\t\n\x7f", "%01%09%0A%7F"},
      {"é你", "%C3%A9%E4%BD%A0"},
      {"http://h/p?q=iPhone 6&x=1#f", "http://h/p?q=iPhone%206&x=1%23f"},
      {"%20", "%2520"},  // already escaped text is escaped again
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stringByAddingPercentEscapesUsingEncoding(c.input, NSUTF8StringEncoding), c.expected)
        << c.input;
  }
}

TEST(PercentEscapesTest, CoreFoundationListsWidenAndNarrowTheEscapedSet) {
  const char* strict = "!*'();:@&=+$,/?";
  EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a b&c=d/é~-._", "", strict),
            "a%20b%26c%3Dd%2F%C3%A9~-._");
  EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a b#c", " ", ""), "a b%23c");
  // Leaving a character unescaped wins over asking for it to be escaped.
  EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes("a&b", "&", "&"), "a&b");
}

TEST(PercentEscapesTest, ReplacingEscapes) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;
  } cases[] = {
      {"", ""},
      {"%E4%BD%A0%20x", "你 x"},
      {"%2f%2F+", "//+"},  // either case of hex digit; "+" is not a space here
      {"a%26b%3D", "a&b="},
      {"%00", std::string(1, '\0')},
      {"plain é", "plain é"},
      {"%FF", std::nullopt},  // not UTF-8
      {"%ff", std::nullopt},
      {"%E4%BD", std::nullopt},        // cut-off character
      {"%C0%AF", std::nullopt},        // overlong "/"
      {"%ED%A0%80", std::nullopt},     // a surrogate
      {"%F4%90%80%80", std::nullopt},  // past U+10FFFF
      {"100%", std::nullopt},          // "%" without two hex digits
      {"%4", std::nullopt},
      {"%zz", std::nullopt},
      {"%%41", std::nullopt},
      {"\xff", std::nullopt},  // raw bytes that are not UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stringByReplacingPercentEscapesUsingEncoding(c.input), c.expected) << c.input;
  }
}

TEST(PercentEscapesTest, ReplacingCanLeaveChosenEscapes) {
  EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapesUsingEncoding("%26%20%3d", "&="),
            std::optional<std::string>("%26 %3d"));
  // A kept escape is still checked.
  EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapesUsingEncoding("%2", "&"), std::nullopt);
}

TEST(PercentEscapesTest, AddingThenReplacingGivesTheTextBack) {
  for (std::string s : {"a b", "100% #1", "你好 &=?", "\"<>{}|\\^`[]", "~*'()"}) {
    EXPECT_EQ(
        stringByReplacingPercentEscapesUsingEncoding(stringByAddingPercentEscapesUsingEncoding(s)),
        std::optional<std::string>(s));
  }
}

TEST(PercentEscapesTest, Utf8Validity) {
  EXPECT_TRUE(isValidUTF8(""));
  EXPECT_TRUE(isValidUTF8("\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xEF\xBF\xBF"));
  EXPECT_FALSE(isValidUTF8("\x80"));
  EXPECT_FALSE(isValidUTF8("\xC1\xBF"));
  EXPECT_FALSE(isValidUTF8("\xE0\x9F\xBF"));
  EXPECT_FALSE(isValidUTF8("\xF0\x8F\xBF\xBF"));
  EXPECT_FALSE(isValidUTF8("\xF5\x80\x80\x80"));
  EXPECT_FALSE(isValidUTF8("\xE4\xBD\x41"));
}
