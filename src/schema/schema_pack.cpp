// Zero-packing: drops the zero bytes of 8-byte groups and copies dense runs as raw units.
#include <limits.h>
#include <string.h>

#include "schema/schema.h"
#include "schema/schema_bytes.h"

using schema_bytes::load64;

namespace {

constexpr uint64_t kLowBits = 0x0101010101010101ULL;

// Bit j of the result is set when byte j of w is non-zero.
inline unsigned nonzero_mask(uint64_t w) {
  uint64_t t = w | (w >> 4);
  t |= t >> 2;
  t |= t >> 1;
  t &= kLowBits;
  // Each byte's low bit lands on bit 49 + j; the partial products never overlap, so no carries.
  return unsigned((t * 0x0002040810204081ULL) >> 49) & 0xFF;
}

inline int popcount8(unsigned m) {
  uint64_t t = m;
  t = t - ((t >> 1) & 0x55);
  t = (t & 0x33) + ((t >> 2) & 0x33);
  return int((t + (t >> 4)) & 0x0F);
}

inline int clamp_size(long long n) { return n > INT_MAX ? INT_MAX : int(n); }

}  // namespace

extern "C" {

int schema_pack(const void* src, int srcsz, void* buffer, int bufsz) {
  if (srcsz <= 0) return 0;
  if (bufsz < 0) bufsz = 0;
  const uint8_t* in = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const long long cap = bufsz;
  long long pos = 0;        // full packed size so far; bytes land only while they fit
  long long raw_at = -1;    // position of the open raw unit's 0xFF
  int raw_groups = 0;
  int groups = (srcsz + 7) / 8;
  alignas(8) uint8_t scratch[8];
  for (int g = 0; g < groups; ++g) {
    const uint8_t* group = in + 8LL * g;
    if (g == groups - 1 && (srcsz & 7)) {
      memset(scratch, 0, 8);
      memcpy(scratch, group, size_t(srcsz & 7));
      group = scratch;
    }
    uint64_t w = load64(group);
    unsigned mask = nonzero_mask(w);
    int z = popcount8(mask);
    if (raw_groups > 0) {
      if (z >= 6) {
        if (pos + 8 <= cap) memcpy(out + pos, group, 8);
        pos += 8;
        if (++raw_groups == 256) {
          if (raw_at + 1 < cap) out[raw_at + 1] = 0xFF;
          raw_groups = 0;
        }
        continue;
      }
      if (raw_at + 1 < cap) out[raw_at + 1] = uint8_t(raw_groups - 1);
      raw_groups = 0;
    }
    if (z == 8) {
      raw_at = pos;
      if (pos < cap) out[pos] = 0xFF;
      pos += 2;
      if (pos + 8 <= cap) memcpy(out + pos, group, 8);
      pos += 8;
      raw_groups = 1;
      continue;
    }
    if (pos + 9 <= cap) {
      // Store every byte, advance only past the non-zero ones: no branches on the data.
      uint8_t* o = out + pos;
      o[0] = uint8_t(mask);
      int q = 1;
      for (int j = 0; j < 8; ++j) {
        uint8_t b = uint8_t(w >> (8 * j));
        o[q] = b;
        q += b != 0;
      }
    } else {
      long long q = pos;
      if (q < cap) out[q] = uint8_t(mask);
      ++q;
      for (int j = 0; j < 8; ++j) {
        uint8_t b = uint8_t(w >> (8 * j));
        if (!b) continue;
        if (q < cap) out[q] = b;
        ++q;
      }
    }
    pos += 1 + z;
  }
  if (raw_groups > 0 && raw_at + 1 < cap) out[raw_at + 1] = uint8_t(raw_groups - 1);
  return clamp_size(pos);
}

int schema_unpack(const void* src, int srcsz, void* buffer, int bufsz) {
  if (srcsz <= 0) return 0;
  if (bufsz < 0) bufsz = 0;
  const uint8_t* in = static_cast<const uint8_t*>(src);
  const uint8_t* end = in + srcsz;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const long long cap = bufsz;
  long long pos = 0;
  while (in < end) {
    unsigned h = *in++;
    if (h == 0xFF) {
      if (end - in < 1) return -1;
      long long n = 8LL * (in[0] + 1);
      if (end - in < 1 + n) return -1;
      if (pos + n <= cap) memcpy(out + pos, in + 1, size_t(n));
      pos += n;
      in += 1 + n;
      continue;
    }
    int z = popcount8(h);
    if (end - in < z) return -1;
    if (pos + 8 <= cap && end - in >= 8) {
      // The input has 8 readable bytes here, so each slot can load unconditionally.
      uint8_t* o = out + pos;
      int q = 0;
      for (int j = 0; j < 8; ++j) {
        unsigned bit = (h >> j) & 1;
        o[j] = uint8_t(in[q] & (0u - bit));
        q += int(bit);
      }
    } else {
      int q = 0;
      for (int j = 0; j < 8; ++j) {
        uint8_t b = 0;
        if ((h >> j) & 1) b = in[q++];
        if (pos + j < cap) out[pos + j] = b;
      }
    }
    in += z;
    pos += 8;
  }
  return clamp_size(pos);
}

}  // extern "C"
