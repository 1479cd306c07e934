// The browser glue's base64: RFC 4648's test vectors both ways, any byte, and refused texts.
#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::base64Decode;
using platform::base64Encode;

TEST(Base64Test, TheStandardVectorsBothWays) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64Encode(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(platform::base64Size(std::string(c.bytes).size()), std::string(c.text).size());
    EXPECT_EQ(base64Decode(c.text), std::string(c.bytes)) << c.text;
  }
}

TEST(Base64Test, AnyByteSurvivesAndGroupsEncodeAsTheWhole) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  std::string text = base64Encode(bytes);
  EXPECT_EQ(base64Decode(text), bytes);
  // Encoded three bytes at a time into one buffer, as a body arrives.
  std::string pieces(platform::base64Size(bytes.size()) + 1, '\0');
  size_t size = 0;
  for (size_t at = 0; at < bytes.size(); at += 3)
    size += platform::base64EncodeInto(pieces.data() + size, std::string_view(bytes).substr(at, 3));
  pieces.resize(size);
  EXPECT_EQ(pieces, text);
}

TEST(Base64Test, TextsThatAreNotBase64AreRefused) {
  for (const char* text : {"Zg=", "Zm9", "Zm9v!A==", "Z\x80=="})
    EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

}  // namespace
