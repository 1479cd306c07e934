// Fuzzes unpacking with short and full outputs, checks that packing the result round-trips, and
// holds the portable and the BMI2 group kernels against each other.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "schema/schema.h"
#include "schema/schema_pack_kernels.h"

namespace {
const bool kHaveBmi2 = __builtin_cpu_supports("bmi2");

// Both builds must give the same result and the same bytes.
void sameKernels(int r, const std::vector<uint8_t>& got, const uint8_t* src, int n, bool pack) {
  if (!kHaveBmi2) return;
  std::vector<uint8_t> a(got.size()), b(got.size());
  int ra = (pack ? schema_pack_portable : schema_unpack_portable)(src, n, a.data(), int(a.size()));
  int rb = (pack ? schema_pack_bmi2 : schema_unpack_bmi2)(src, n, b.data(), int(b.size()));
  if (ra != r || rb != r || a != got || b != got) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int n = int(size);
  int full = schema_unpack(data, n, nullptr, 0);
  if (full < 0) return 0;
  if (full % 8 != 0) __builtin_trap();
  std::vector<uint8_t> out(static_cast<size_t>(full));
  if (schema_unpack(data, n, out.data(), full) != full) __builtin_trap();
  sameKernels(full, out, data, n, false);
  // A short output gets the same full size and is never written past its end.
  std::vector<uint8_t> part(static_cast<size_t>(full / 2));
  if (schema_unpack(data, n, part.data(), int(part.size())) != full) __builtin_trap();

  int packed = schema_pack(out.data(), full, nullptr, 0);
  std::vector<uint8_t> p(static_cast<size_t>(packed));
  if (schema_pack(out.data(), full, p.data(), packed) != packed) __builtin_trap();
  sameKernels(packed, p, out.data(), full, true);
  std::vector<uint8_t> back(static_cast<size_t>(full));
  if (schema_unpack(p.data(), packed, back.data(), full) != full) __builtin_trap();
  if (full > 0 && memcmp(back.data(), out.data(), size_t(full)) != 0) __builtin_trap();
  return 0;
}
