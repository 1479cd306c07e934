// The round function and schedule follow the published algorithm; the length trailer is what
// lets decryption give back exactly the plain bytes.
#include "engine/xxtea.h"

#include <vector>

namespace cocos2d {

namespace {

constexpr uint32_t kDelta = 0x9e3779b9;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e,
                   const uint32_t k[4]) {
  // Both (p & 3) and e lie in 0 to 3, so their XOR always picks one of the four key words. Sums
  // wrap modulo 2^32.
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void keyWords(std::string_view key, uint32_t out[4]) {
  unsigned char k[16] = {};
  for (size_t i = 0; i < 16 && i < key.size(); ++i) k[i] = static_cast<unsigned char>(key[i]);
  // The top byte is widened before its shift because 0x80 or more would not fit a signed int. The
  // bytes "abcd" give 0x64636261.
  for (int i = 0; i < 4; ++i)
    out[i] = k[4 * i] | (k[4 * i + 1] << 8) | (k[4 * i + 2] << 16) |
             (static_cast<uint32_t>(k[4 * i + 3]) << 24);
}

std::vector<uint32_t> toWords(std::string_view bytes) {
  // Rounds up, so 5 bytes take 2 words, with the unused bytes zero.
  std::vector<uint32_t> w((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i)
    w[i >> 2] |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << ((i & 3) * 8);
  return w;
}

// `n` may not exceed four times the word count.
std::string toBytes(const std::vector<uint32_t>& w, size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((w[i >> 2] >> ((i & 3) * 8)) & 0xff);
  return out;
}

}  // namespace

void xxteaEncryptWords(uint32_t* v, size_t n, const uint32_t key[4]) {
  if (n < 2) return;
  // Short blocks get more rounds: 32 for 2 words, 6 from 53 words up. Decryption must compute the
  // same count.
  uint32_t rounds = 6 + static_cast<uint32_t>(52 / n);
  uint32_t sum = 0, z = v[n - 1], y;
  do {
    sum += kDelta;
    uint32_t e = (sum >> 2) & 3;
    size_t p;
    for (p = 0; p < n - 1; ++p) {
      y = v[p + 1];
      z = v[p] += mx(sum, y, z, p, e, key);
    }
    y = v[0];
    // The block is circular: the last word takes the first as its right neighbour, and p is n - 1
    // after the loop.
    z = v[n - 1] += mx(sum, y, z, p, e, key);
  } while (--rounds);
}

void xxteaDecryptWords(uint32_t* v, size_t n, const uint32_t key[4]) {
  if (n < 2) return;
  uint32_t rounds = 6 + static_cast<uint32_t>(52 / n);
  // Starts at the sum encryption ended with, then undoes rounds and words in reverse order, so
  // each step sees the neighbours that encryption used.
  uint32_t sum = rounds * kDelta, y = v[0], z;
  do {
    uint32_t e = (sum >> 2) & 3;
    size_t p;
    for (p = n - 1; p > 0; --p) {
      z = v[p - 1];
      y = v[p] -= mx(sum, y, z, p, e, key);
    }
    z = v[n - 1];
    y = v[0] -= mx(sum, y, z, p, e, key);
    sum -= kDelta;
  } while (--rounds);
}

std::string xxteaEncrypt(std::string_view plain, std::string_view key) {
  if (plain.empty()) return {};
  uint32_t k[4];
  keyWords(key, k);
  std::vector<uint32_t> w = toWords(plain);
  // With the length word even one byte makes two words, enough for the cipher to run. "hello"
  // becomes 3 words, 12 bytes.
  w.push_back(static_cast<uint32_t>(plain.size()));
  xxteaEncryptWords(w.data(), w.size(), k);
  return toBytes(w, w.size() * 4);
}

std::optional<std::string> xxteaDecrypt(std::string_view cipher, std::string_view key) {
  if (cipher.size() < 8 || cipher.size() % 4 != 0) return std::nullopt;
  uint32_t k[4];
  keyWords(key, k);
  std::vector<uint32_t> w = toWords(cipher);
  xxteaDecryptWords(w.data(), w.size(), k);
  size_t max = (w.size() - 1) * 4;
  size_t n = w.back();
  // Padding is at most 3 bytes: with 3 words max is 8, so only lengths 5 to 8 pass. This also
  // keeps toBytes within the words.
  if (n > max || n + 3 < max) return std::nullopt;
  return toBytes(w, n);
}

}  // namespace cocos2d
