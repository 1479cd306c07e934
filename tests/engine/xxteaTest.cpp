// XXTEA against published vectors and an independent straight transcription of the reference
// routine, plus the byte format with its length word.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/xxtea.h"

namespace {

// Reference form of the block routine (one function, sign of n picks the direction).
#define REF_MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)))
// Checks the word routines and the byte format of the XXTEA code, with this function as the second
// opinion. It works in place: n words are encrypted for n > 1, -n words decrypted for n < -1, and
// anything between is left untouched. The tests feed equal copies to both implementations and
// compare the blocks after each direction.
void referenceBtea(uint32_t* v, int n, const uint32_t key[4]) {
  uint32_t y, z, sum;
  unsigned p, rounds, e;
  const uint32_t DELTA = 0x9e3779b9;
  if (n > 1) {
    // Short blocks get more rounds: 32 for n = 2, 9 for n = 16.
    rounds = 6 + 52 / n;
    sum = 0;
    z = v[n - 1];
    do {
      sum += DELTA;
      e = (sum >> 2) & 3;
      for (p = 0; p < static_cast<unsigned>(n - 1); p++) {
        y = v[p + 1];
        z = v[p] += REF_MX;
      }
      y = v[0];
      // p is n - 1 after the loop, and REF_MX still reads it to choose the key word.
      z = v[n - 1] += REF_MX;
    } while (--rounds);
  } else if (n < -1) {
    n = -n;
    rounds = 6 + 52 / n;
    // Starts where encryption's sum ended, modulo 2^32, and counts down.
    sum = rounds * DELTA;
    y = v[0];
    do {
      e = (sum >> 2) & 3;
      for (p = static_cast<unsigned>(n - 1); p > 0; p--) {
        z = v[p - 1];
        y = v[p] -= REF_MX;
      }
      z = v[n - 1];
      y = v[0] -= REF_MX;
      sum -= DELTA;
    } while (--rounds);
  }
}
#undef REF_MX

}  // namespace

TEST(xxteaTest, PublishedVectorZeroKeyZeroBlock) {
  uint32_t v[2] = {0, 0};
  const uint32_t k[4] = {0, 0, 0, 0};
  cocos2d::xxteaEncryptWords(v, 2, k);
  EXPECT_EQ(v[0], 0x053704abu);
  EXPECT_EQ(v[1], 0x575d8c80u);
  cocos2d::xxteaDecryptWords(v, 2, k);
  EXPECT_EQ(v[0], 0u);
  EXPECT_EQ(v[1], 0u);
}

TEST(xxteaTest, MatchesReferenceRoutineForManyLengths) {
  const uint32_t k[4] = {0x08040201, 0x80402010, 0xf8fcfeff, 0x80c0e0f0};
  for (int n = 2; n <= 16; ++n) {
    std::vector<uint32_t> a(static_cast<size_t>(n)), b;
    for (int i = 0; i < n; ++i)
      a[static_cast<size_t>(i)] = 0x01020304u * static_cast<uint32_t>(i + 1);
    b = a;
    cocos2d::xxteaEncryptWords(a.data(), a.size(), k);
    referenceBtea(b.data(), n, k);
    EXPECT_EQ(a, b) << "n=" << n;
    // Both blocks hold the same ciphertext here, so decryption starts level.
    cocos2d::xxteaDecryptWords(a.data(), a.size(), k);
    referenceBtea(b.data(), -n, k);
    EXPECT_EQ(a, b) << "n=" << n;
  }
}

TEST(xxteaTest, ByteFormatRoundTripsAndRejectsDamage) {
  // The lengths include one byte, exactly one word and many words, so padding is covered.
  for (std::string plain : std::vector<std::string>{
           "a", "abcd", "print('hello from an encrypted chunk')", std::string(1000, 'z')}) {
    std::string c = cocos2d::xxteaEncrypt(plain, "RBmistval");
    EXPECT_EQ(c.size() % 4, 0u);
    auto back = cocos2d::xxteaDecrypt(c, "RBmistval");
    // Must stop the test here, as the next line dereferences the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
  }
  EXPECT_FALSE(cocos2d::xxteaDecrypt("abc", "k"));   // not whole words
  EXPECT_FALSE(cocos2d::xxteaDecrypt("abcd", "k"));  // one word only
  std::string c = cocos2d::xxteaEncrypt("some script text", "RBmistval");
  EXPECT_FALSE(cocos2d::xxteaDecrypt(c, "wrongkey!"));  // length word comes out wrong
}
