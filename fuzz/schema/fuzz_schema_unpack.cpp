// Fuzzes unpacking with every output size class, and checks that packing the result round-trips.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "schema/schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int n = int(size);
  int full = schema_unpack(data, n, nullptr, 0);
  if (full < 0) return 0;
  if (full % 8 != 0) __builtin_trap();
  std::vector<uint8_t> out(static_cast<size_t>(full));
  if (schema_unpack(data, n, out.data(), full) != full) __builtin_trap();
  // A short output gets the same full size and is never written past its end.
  std::vector<uint8_t> part(static_cast<size_t>(full / 2));
  if (schema_unpack(data, n, part.data(), int(part.size())) != full) __builtin_trap();

  int packed = schema_pack(out.data(), full, nullptr, 0);
  std::vector<uint8_t> p(static_cast<size_t>(packed));
  if (schema_pack(out.data(), full, p.data(), packed) != packed) __builtin_trap();
  std::vector<uint8_t> back(static_cast<size_t>(full));
  if (schema_unpack(p.data(), packed, back.data(), full) != full) __builtin_trap();
  if (full > 0 && memcmp(back.data(), out.data(), size_t(full)) != 0) __builtin_trap();
  return 0;
}
