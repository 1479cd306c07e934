// MD5 through libcrypto against the RFC 1321 known answers, zero bytes included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/CommonCrypto.h"

using platform::HexCase;
using platform::md5Hex;

// Each digest is checked three ways: as lower-case hex, as raw bytes, and as upper-case hex
// compared with those raw bytes.
TEST(CommonCryptoTest, KnownAnswers) {
  std::string digits80;
  // Eight rounds of ten digits make 80 bytes, more than MD5's 64-byte block, so this case carries
  // state from one block to the next.
  for (int i = 0; i < 8; ++i) digits80 += "1234567890";
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {digits80, "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(md5Hex(c.input), c.digest);
    unsigned char raw[CC_MD5_DIGEST_LENGTH];
    // The call must return the buffer it was given, and it fills raw for the loop below.
    EXPECT_EQ(CC_MD5(c.input.data(), static_cast<CC_LONG>(c.input.size()), raw), raw);
    std::string upper = md5Hex(c.input, HexCase::Upper);
    for (int i = 0; i < CC_MD5_DIGEST_LENGTH; ++i) {
      char two[3];
      std::snprintf(two, sizeof two, "%02X", raw[i]);
      // For "a" the first byte is 0x0c, so the text must start with "0C", its leading zero kept.
      EXPECT_EQ(upper.substr(2 * i, 2), two);
    }
  }
}

TEST(CommonCryptoTest, ZeroBytesAreDigestedUnlessTheCallerStopsAtThem) {
  // The explicit length keeps the zero byte and the "b"; from the literal alone the string would
  // be just "a".
  std::string withZero("a\0b", 3);
  EXPECT_NE(md5Hex(withZero), md5Hex("a"));
  EXPECT_EQ(md5Hex(withZero.c_str()), md5Hex("a"));
}
