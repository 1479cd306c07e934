// Hand-made MP4 headers for the movie player's tests: big-endian sizes, boxes and mvhd payloads.
#pragma once

#include <cstdint>
#include <string>

inline std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
inline std::string box(const char* type, const std::string& payload) {
  return be32(static_cast<uint32_t>(8 + payload.size())) + type + payload;
}
// An mvhd payload of version 0 or 1 with the given timescale and duration.
inline std::string mvhd(int version, uint32_t timescale, uint64_t duration) {
  std::string p(1, static_cast<char>(version));
  p += std::string(3, '\0');
  if (version == 1) {
    p += std::string(16, '\0') + be32(timescale) + be32(duration >> 32) +
         be32(static_cast<uint32_t>(duration));
  } else {
    p += std::string(8, '\0') + be32(timescale) + be32(static_cast<uint32_t>(duration));
  }
  return p + std::string(80, '\0');
}
