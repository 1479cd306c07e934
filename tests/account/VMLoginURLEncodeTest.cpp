// The strict percent encoder and decoder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/VMLoginURLEncode.h"

namespace {

// Escaping works on UTF-8 bytes and writes upper-case hex: "é" is the two bytes C3 A9 and becomes
// "%C3%A9".
TEST(VMLoginURLEncodeTest, StrictEncoderEscapesAllButUnreserved) {
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {" ", "%20"},
      {"&", "%26"},
      {"=", "%3D"},
      {"/", "%2F"},
      {"é", "%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {":?#[]@!$'()*+,;%", "%3A%3F%23%5B%5D%40%21%24%27%28%29%2A%2B%2C%3B%25"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\n\x7f", "%0A%7F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VMLoginURLEncode::URLEncodedString(c.text), c.encoded);
}

TEST(VMLoginURLEncodeTest, DecoderReplacesEveryEscapeOrGivesNothing) {
  struct Case {
    const char* text;
    // One bad escape or a result that is not UTF-8 refuses the whole text: "100%" gives nothing
    // rather than "100".
    std::optional<std::string> decoded;
  } cases[] = {
      {"%E4%BD%A0%20x", "你 x"}, {"a+b", "a+b"},         // "+" is not a space here
      {"%3d%3D", "=="},          {"%2525", "%25"},       // one pass only
      {"plain", "plain"},        {"%FF", std::nullopt},  // not UTF-8
      {"%C3", std::nullopt},                             // truncated sequence
      {"100%", std::nullopt},                            // malformed escapes
      {"%4", std::nullopt},      {"%G1", std::nullopt}, {"%ED%A0%80", std::nullopt},  // a surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(VMLoginURLEncode::URLDecodedString(c.text), c.decoded) << c.text;
  // Encoding and then decoding must give the text back. "%" goes out as "%25" and returns as "%",
  // while decoding the bare "%" would be refused.
  for (const std::string s : {"a b&c=d/é你~", "%", "\x01"})
    EXPECT_EQ(VMLoginURLEncode::URLDecodedString(VMLoginURLEncode::URLEncodedString(s)), s);
}

}  // namespace
