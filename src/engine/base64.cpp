// Table-driven Base64; the decoder's fast path takes four alphabet characters at a time.
#include "engine/base64.h"

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cocos2d {
namespace {

// Converts between bytes and Base64 text using tables built at compile time. The two buffer
// functions do the work, and the malloc and string forms size a buffer, call them and turn the
// result into their own error style. Encoding looks up 12 bits at a time, while decoding maps each
// character to its 6-bit value or a marker and falls back to a character-by-character path around
// anything irregular.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both markers have the top bit set and real values stay below 64, so one test of that bit tells
// them apart.
constexpr uint8_t kSkip = 0x80;  // not in the alphabet
constexpr uint8_t kPad = 0x81;   // "="

// Two output characters per 12 input bits: halves the table look-ups of the encoder.
constexpr std::array<uint16_t, 4096> makePairs() {
  // The index is two 6-bit values side by side. "Man" is 0x4D616E, whose upper half 0x4D6 splits
  // into 19 and 22, "TW", and whose lower half 0x16E gives 5 and 46, "Fu".
  std::array<uint16_t, 4096> t{};
  for (unsigned i = 0; i < 4096; ++i) {
    // Stored in memory order (first character at the lower address) on a little-endian host.
    t[i] = static_cast<uint16_t>(static_cast<uint8_t>(kAlphabet[i >> 6]) |
                                 (static_cast<uint8_t>(kAlphabet[i & 63]) << 8));
  }
  return t;
}
constexpr auto kPairs = makePairs();

constexpr std::array<uint8_t, 256> makeValues() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kSkip;
  for (uint8_t i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = i;
  t['='] = kPad;
  return t;
}
constexpr auto kValues = makeValues();

inline void putPair(char* out, unsigned bits12) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &kPairs[bits12], 2);
  } else {
    out[0] = kAlphabet[bits12 >> 6];
    out[1] = kAlphabet[bits12 & 63];
  }
}

}  // namespace

size_t base64EncodeTo(const unsigned char* in, size_t n, char* out) {
  char* o = out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    putPair(o, v >> 12);
    putPair(o + 2, v & 0xfff);
  }
  if (n - i == 1) {
    uint32_t v = uint32_t{in[i]} << 16;
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = '=';
    o[3] = '=';
    o += 4;
  } else if (n - i == 2) {
    uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = '=';
    o += 4;
  }
  return static_cast<size_t>(o - out);
}

std::optional<size_t> base64DecodeTo(const unsigned char* in, size_t n, unsigned char* out) {
  unsigned char* o = out;
  uint32_t acc = 0;
  int group = 0;  // characters collected in the current group
  size_t i = 0;
  while (i < n) {
    // Fast path: four alphabet characters at a group boundary.
    if (group == 0) {
      while (i + 4 <= n) {
        uint8_t a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]],
                d = kValues[in[i + 3]];
        // One marker among the four sends the whole group to the slow path below, with i not yet
        // advanced, so no character is lost.
        if ((a | b | c | d) & 0x80) break;
        uint32_t v = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6) | d;
        o[0] = static_cast<unsigned char>(v >> 16);
        o[1] = static_cast<unsigned char>(v >> 8);
        o[2] = static_cast<unsigned char>(v);
        o += 3;
        i += 4;
      }
      if (i >= n) break;
    }
    uint8_t v = kValues[in[i++]];
    if (v == kSkip) continue;
    if (v == kPad) {
      // Two characters hold 12 bits, of which the top 8 are a byte: "TQ==" gives acc 1232, and
      // 1232 >> 4 is 77, "M". Three hold 18 bits, so two bytes come out and the last 2 bits are
      // dropped. One character has only 6 bits, too few for a byte. With none collected nothing is
      // owed.
      switch (group) {
        case 1:
          return std::nullopt;
        case 2:
          *o++ = static_cast<unsigned char>(acc >> 4);
          break;
        case 3:
          *o++ = static_cast<unsigned char>(acc >> 10);
          *o++ = static_cast<unsigned char>(acc >> 2);
          break;
        default:
          break;
      }
      return static_cast<size_t>(o - out);
    }
    acc = (acc << 6) | v;
    // Reached when skipped characters split a group, as in "TW", newline, "Fu". Resetting group to
    // 0 lets the next pass return to the fast path.
    if (++group == 4) {
      o[0] = static_cast<unsigned char>(acc >> 16);
      o[1] = static_cast<unsigned char>(acc >> 8);
      o[2] = static_cast<unsigned char>(acc);
      o += 3;
      acc = 0;
      group = 0;
    }
  }
  // An incomplete group that no "=" closes is dropped.
  return static_cast<size_t>(o - out);
}

int base64Encode(const unsigned char* in, unsigned int inLength, char** out) {
  *out = nullptr;
  size_t len = base64EncodedLength(inLength);
  // The length is returned as an int, so a longer text is refused before anything is allocated.
  if (len > INT_MAX) return 0;
  auto* buf = static_cast<char*>(std::malloc(len + 1));
  if (!buf) return 0;
  base64EncodeTo(in, inLength, buf);
  buf[len] = '\0';
  *out = buf;
  return static_cast<int>(len);
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
  *out = nullptr;
  auto* buf = static_cast<unsigned char*>(std::malloc(base64DecodedMaxLength(inLength) + 1));
  if (!buf) return 0;
  std::optional<size_t> len = base64DecodeTo(in, inLength, buf);
  // Empty input also returns 0 but leaves a non-null buffer, so callers tell it from an error by
  // the pointer.
  if (!len || *len > INT_MAX) {
    std::free(buf);
    return 0;
  }
  buf[*len] = 0;
  *out = buf;
  return static_cast<int>(*len);
}

std::string base64EncodeString(std::string_view in) {
  std::string s(base64EncodedLength(in.size()), '\0');
  base64EncodeTo(reinterpret_cast<const unsigned char*>(in.data()), in.size(), s.data());
  return s;
}

std::optional<std::string> base64DecodeString(std::string_view in) {
  // Sized for the worst case first, then cut to the bytes really written.
  std::string s(base64DecodedMaxLength(in.size()), '\0');
  std::optional<size_t> len = base64DecodeTo(reinterpret_cast<const unsigned char*>(in.data()),
                                             in.size(), reinterpret_cast<unsigned char*>(s.data()));
  if (!len) return std::nullopt;
  s.resize(*len);
  return s;
}

}  // namespace cocos2d
