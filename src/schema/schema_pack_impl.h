// The packing loops, shared by the portable build and the BMI2 build of the group kernels.
// Everything here has internal linkage: each translation unit gets code for its own target.
#pragma once

#include <limits.h>
#include <stdint.h>
#include <string.h>

namespace {

constexpr uint64_t kHigh = 0x8080808080808080ULL;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

inline uint64_t load_group(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

inline void store_group(uint8_t* p, uint64_t v) {
  memcpy(p, &v, 8);
}

// 0x80 in every byte of w that is non-zero, exact (no carry crosses a byte).
inline uint64_t nonzero_bytes(uint64_t w) {
  return (((w & kLow7) + kLow7) | w) & kHigh;
}

// The unit header: bit j set when byte j is non-zero. The shifted partial products never
// overlap, so the multiplication gathers the eight flags without carries.
inline unsigned header_of(uint64_t nz) {
  return unsigned(((nz >> 7) * 0x0002040810204081ULL) >> 49) & 0xFF;
}

inline long long clamp_size(long long n) {
  return n > INT_MAX ? INT_MAX : n;
}

// Kernel: `count_nonzero(nz)` counts the flagged bytes of nonzero_bytes(), `count_header(h)`
// the set bits of a unit header; `compact(o, w, nz)` writes the non-zero
// bytes of w from o on (8 bytes of room); `expand(o, in, h)` writes one group from a normal
// unit's bytes (8 readable bytes at `in`).
template <class Kernel>
inline int pack_with(const void* src, int srcsz, void* buffer, int bufsz) {
  if (srcsz <= 0) return 0;
  if (bufsz < 0) bufsz = 0;
  const uint8_t* in = static_cast<const uint8_t*>(src);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const long long cap = bufsz;
  long long pos = 0;      // full packed size so far; bytes land only while they fit
  long long raw_at = -1;  // position of the open raw unit's 0xFF
  int raw_groups = 0;
  const int groups = (srcsz + 7) / 8;
  alignas(8) uint8_t scratch[8];
  for (int g = 0; g < groups; ++g) {
    const uint8_t* group = in + 8LL * g;
    if (g == groups - 1 && (srcsz & 7)) {
      memset(scratch, 0, 8);
      memcpy(scratch, group, size_t(srcsz & 7));
      group = scratch;
    }
    const uint64_t w = load_group(group);
    const uint64_t nz = nonzero_bytes(w);
    const int z = Kernel::count_nonzero(nz);
    if (raw_groups > 0) {
      if (z >= 6) {
        if (pos + 8 <= cap) store_group(out + pos, w);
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
      if (pos + 8 <= cap) store_group(out + pos, w);
      pos += 8;
      raw_groups = 1;
      continue;
    }
    const unsigned h = header_of(nz);
    if (pos + 9 <= cap) {
      out[pos] = uint8_t(h);
      Kernel::compact(out + pos + 1, w, nz);
    } else {
      long long q = pos;
      if (q < cap) out[q] = uint8_t(h);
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
  return int(clamp_size(pos));
}

template <class Kernel>
inline int unpack_with(const void* src, int srcsz, void* buffer, int bufsz) {
  if (srcsz <= 0) return 0;
  if (bufsz < 0) bufsz = 0;
  const uint8_t* in = static_cast<const uint8_t*>(src);
  const uint8_t* end = in + srcsz;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const long long cap = bufsz;
  long long pos = 0;
  while (in < end) {
    const unsigned h = *in++;
    if (h == 0xFF) {
      if (end - in < 1) return -1;
      const long long n = 8LL * (in[0] + 1);
      if (end - in < 1 + n) return -1;
      if (pos + n <= cap) memcpy(out + pos, in + 1, size_t(n));
      pos += n;
      in += 1 + n;
      continue;
    }
    const int z = Kernel::count_header(h);
    if (end - in < z) return -1;
    if (pos + 8 <= cap && end - in >= 8) {
      Kernel::expand(out + pos, in, h);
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
  return int(clamp_size(pos));
}

}  // namespace
