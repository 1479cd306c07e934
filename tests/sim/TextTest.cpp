// The simulator's text readers: strict Base64, percent escapes and the record file's UTF-8 repair.
#include <gtest/gtest.h>

#include <optional>

#include "sim/Text.h"

namespace {

TEST(TextTest, Base64DecodesOnlyCanonicalText) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"YQ==", "a"},
      {"YR==", std::nullopt},  // bits past the data set
      {"YWJ=", std::nullopt},
      {"YWJ", std::nullopt},
      {"Y=Jj", std::nullopt},
      {"YQ==YWJj", std::nullopt},
      {"YW J", std::nullopt},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (auto& c : cases) EXPECT_EQ(sim::base64Decode(c.text), c.bytes) << c.text;
}

TEST(TextTest, PercentDecodingAndRepair) {
  EXPECT_EQ(sim::percentDecode("a%20b+c%zz%4", true), "a b c%zz%4");
  EXPECT_EQ(sim::percentDecode("a+b", false), "a+b");
  EXPECT_EQ(sim::formValue("x=1&acAccount=a%26b%3Dc&y", "acAccount"), "a&b=c");
  // Overlong forms, surrogates and cut sequences are each replaced byte by byte.
  EXPECT_EQ(sim::toValidUtf8("ok \xc3\xa9"), "ok \xc3\xa9");
  EXPECT_EQ(sim::toValidUtf8("\xc0\xaf"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(sim::toValidUtf8("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(sim::toValidUtf8("\xe2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextTest, ScriptLiteralsAndTemplates) {
  struct Case {
    const char* text;
    const char* literal;
  } cases[] = {
      {"plain 玩家", "plain 玩家"},
      {"a'b\"c\\d", "a\\x27b\\x22c\\\\d"},
      {"</script>&", "\\x3c/script\\x3e\\x26"},
      {"l1\nl2\r\t\x7f", "l1\\x0al2\\x0d\\x09\\x7f"},
      {"\xE2\x80\xA8|\xE2\x80\xA9", "\\u2028|\\u2029"},
  };
  for (auto& c : cases) EXPECT_EQ(sim::jsText(c.text), c.literal) << c.text;

  // A value that looks like a name is not filled in again; unknown names and a lone "{{" stay.
  EXPECT_EQ(sim::fillIn("<{{A}}|{{B}}|{{C}}|{{", {{"A", "{{B}}"}, {"B", "b"}}),
            "<{{B}}|b|{{C}}|{{");
}

}  // namespace
