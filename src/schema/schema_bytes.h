// Little-endian loads and stores shared by the bundle reader, the codec and the packer.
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

// Native-order word access for the packer's hot loops (host is little-endian).
inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

}  // namespace schema_bytes
