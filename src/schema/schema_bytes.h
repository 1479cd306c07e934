// Little-endian loads and stores and the array-chunk count, shared by the reader and the codec.
#pragma once

#include <stdint.h>
#include <string.h>

namespace schema_bytes {

inline uint32_t read16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint32_t read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t read64(const uint8_t* p) {
  return uint64_t(read32(p)) | uint64_t(read32(p + 4)) << 32;
}

inline void write16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

inline void write32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

inline void write64(uint8_t* p, uint64_t v) {
  write32(p, uint32_t(v));
  write32(p + 4, uint32_t(v >> 32));
}

// Elements of an array chunk (each a 32-bit length and its bytes, filling it exactly), or -1.
inline int count_array(const uint8_t* p, uint32_t len) {
  int n = 0;
  while (len > 0) {
    if (len < 4) return -1;
    uint32_t e = read32(p);
    if (e > len - 4) return -1;
    p += 4 + e;
    len -= 4 + e;
    ++n;
  }
  return n;
}

// Native-order word access for the packer's hot loops (host is little-endian).
inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

}  // namespace schema_bytes
