// Base64 against RFC 4648's vectors, and the lenient decoding rules the scripts rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/base64.h"

namespace {

using cocos2d::base64DecodeString;
using cocos2d::base64EncodeString;

// RFC 4648, section 10.
const std::pair<const char*, const char*> kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(base64Test, Rfc4648Vectors) {
  for (auto [plain, text] : kRfc4648) {
    EXPECT_EQ(base64EncodeString(plain), text);
    EXPECT_EQ(base64DecodeString(text), std::optional<std::string>(plain)) << text;
  }
}

TEST(base64Test, EveryByteValueRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t cut : {254, 255, 256}) {
    std::string data = all.substr(0, cut);
    std::string text = base64EncodeString(data);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    EXPECT_EQ(base64DecodeString(text), data);
  }
}

TEST(base64Test, LenientDecodingRules) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},  // line breaks and other outsiders are skipped
      {"Z m9v*YmF y", "foobar"},
      {"Zg==Zm9v", "f"},  // the first "=" ends the text
      {"Zm9=", "fo"},     // three characters before "=": two bytes
      {"Zm=", "f"},       // two characters before "=": one byte
      {"=", ""},
      {"Zm9vYmFyZ", "foobar"},  // an unclosed group is dropped
      {"Zm9vYm", "foo"},
      {"Zm9vY=", std::nullopt},  // a single character before "=" fails
      {"Z===", std::nullopt},
      {"!!!!", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(base64DecodeString(c.text), c.bytes) << c.text;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

TEST(base64Test, CStyleFormsTerminateAndReportErrors) {
  char* text = nullptr;
  int n = cocos2d::base64Encode(reinterpret_cast<const unsigned char*>("fooba"), 5, &text);
  std::unique_ptr<char, FreeDeleter> ownText(text);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(n, 8);
  EXPECT_STREQ(text, "Zm9vYmE=");

  unsigned char* bytes = nullptr;
  n = cocos2d::base64Decode(reinterpret_cast<const unsigned char*>("AGEA"), 4, &bytes);
  std::unique_ptr<unsigned char, FreeDeleter> ownBytes(bytes);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), std::string("\0a\0\0", 4));

  bytes = reinterpret_cast<unsigned char*>(1);  // must be reset
  EXPECT_EQ(cocos2d::base64Decode(reinterpret_cast<const unsigned char*>("Q=AA"), 4, &bytes), 0);
  EXPECT_EQ(bytes, nullptr);
}

}  // namespace
