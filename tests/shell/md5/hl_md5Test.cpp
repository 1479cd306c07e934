// MD5 against the RFC 1321 test suite, in one update and in pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/md5/hl_md5.h"

namespace {

// Hashes known and generated messages through MD5Init, MD5Update and MD5Final, called in that
// order on one context, and compares the digests as lowercase hex. Most checks go through one
// helper that cuts the message into pieces, so the buffering between updates is tested along with
// the arithmetic.
struct Vector {
  const char* message;
  const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

std::string hex(const unsigned char digest[16]) {
  // Room for 32 digits and a NUL. Each call writes two digits and a NUL that the next call
  // overwrites; the last one, at offset 30, ends in text[32].
  char text[33];
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

// Digest of `data` fed in pieces of `piece` bytes (0: one update).
std::string digestOf(const std::string& data, size_t piece) {
  HL_MD5_CTX ctx;
  MD5::MD5Init(&ctx);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  // The step must not be 0, or the loop would never advance. An empty message gets 1, and the loop
  // then makes no update at all.
  if (piece == 0) piece = data.size() ? data.size() : 1;
  for (size_t off = 0; off < data.size(); off += piece) {
    // The last piece may be short: 14 bytes in pieces of 3 give four of 3 and one of 2.
    size_t n = std::min(piece, data.size() - off);
    MD5::MD5Update(&ctx, p + off, static_cast<unsigned int>(n));
  }
  unsigned char digest[16];
  MD5::MD5Final(digest, &ctx);
  return hex(digest);
}

TEST(hl_md5Test, Rfc1321SuiteInOneUpdateAndInPieces) {
  for (const Vector& v : kSuite) {
    // 63, 64 and 65 straddle the block size: the 80-byte message is cut as 63+17, 64+16 and 65+15.
    for (size_t piece : {0, 1, 3, 7, 63, 64, 65}) {
      EXPECT_EQ(digestOf(v.message, piece), v.digest) << '"' << v.message << "\" piece " << piece;
    }
  }
}

TEST(hl_md5Test, BlockBoundaryLengthsAgreeAcrossPieceSizes) {
  // Lengths around the 56-byte padding limit and the 64-byte block.
  for (size_t len : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
    std::string data(len, '\0');
    // 31 is odd, so the bytes repeat only after 256 positions and neighbouring blocks differ; a
    // block hashed twice or out of place changes the digest.
    for (size_t i = 0; i < len; ++i) data[i] = static_cast<char>(i * 31 + 7);
    std::string whole = digestOf(data, 0);
    for (size_t piece : {1, 5, 64, 100}) EXPECT_EQ(digestOf(data, piece), whole) << len;
  }
  // 244 full pieces of 4096 bytes and one of 576.
  EXPECT_EQ(digestOf(std::string(1000000, 'a'), 4096), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(hl_md5Test, FinalClearsTheContext) {
  HL_MD5_CTX ctx;
  MD5::MD5Init(&ctx);
  MD5::MD5Update(&ctx, reinterpret_cast<const unsigned char*>("abc"), 3);
  unsigned char digest[16];
  MD5::MD5Final(digest, &ctx);
  static_assert(sizeof(HL_MD5_CTX) == 112);
  const auto* raw = reinterpret_cast<const unsigned char*>(&ctx);
  EXPECT_EQ(std::vector<unsigned char>(raw, raw + sizeof(ctx)), std::vector<unsigned char>(112));
}

// The encoded length must be the whole bit count even when pieces together pass 2^32 bits.
TEST(hl_md5Test, LengthPast512MiBInManyUpdates) {
  std::vector<unsigned char> zeros(1 << 20);
  HL_MD5_CTX ctx;
  MD5::MD5Init(&ctx);
  // 512 updates of 2^20 bytes make 2^29 bytes, which is 2^32 bits: the low 32-bit half of the
  // count wraps to 0. The 5 bytes after it add 40, so a lost carry would encode a length of 40
  // bits.
  for (int i = 0; i < 512; ++i) MD5::MD5Update(&ctx, zeros.data(), zeros.size());
  MD5::MD5Update(&ctx, zeros.data(), 5);
  unsigned char digest[16];
  MD5::MD5Final(digest, &ctx);
  EXPECT_EQ(hex(digest), "53f83c490b7435d7e205466bfd984882");
}

}  // namespace
