// Zero-packing group kernels for x86-64 with BMI2: pext gathers a group's non-zero bytes and
// pdep scatters them back. This file is compiled with -mbmi2 -mpopcnt and used only after a
// run-time check of the processor.
#include "schema/schema_pack_kernels.h"

#if defined(__BMI2__) && defined(__POPCNT__)

#include <immintrin.h>

#include "schema/schema_pack_impl.h"

namespace {

struct Bmi2Kernel {
  static int count_nonzero(uint64_t nz) { return __builtin_popcountll(nz); }
  static int count_header(unsigned h) { return __builtin_popcount(h); }
  static void compact(uint8_t* o, uint64_t w, uint64_t nz) {
    store_group(o, _pext_u64(w, (nz >> 7) * 0xFF));
  }
  static void expand(uint8_t* o, const uint8_t* in, unsigned h) {
    uint64_t bytes = _pdep_u64(h, 0x0101010101010101ULL) * 0xFF;
    store_group(o, _pdep_u64(load_group(in), bytes));
  }
};

}  // namespace

extern "C" int schema_pack_bmi2(const void* src, int srcsz, void* buffer, int bufsz) {
  return pack_with<Bmi2Kernel>(src, srcsz, buffer, bufsz);
}

extern "C" int schema_unpack_bmi2(const void* src, int srcsz, void* buffer, int bufsz) {
  return unpack_with<Bmi2Kernel>(src, srcsz, buffer, bufsz);
}

#else

// Without the BMI2 build the names stay callable and mean the portable kernels.
extern "C" int schema_pack_bmi2(const void* src, int srcsz, void* buffer, int bufsz) {
  return schema_pack_portable(src, srcsz, buffer, bufsz);
}

extern "C" int schema_unpack_bmi2(const void* src, int srcsz, void* buffer, int bufsz) {
  return schema_unpack_portable(src, srcsz, buffer, bufsz);
}

#endif
