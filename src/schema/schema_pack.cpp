// Zero-packing: drops the zero bytes of 8-byte groups and copies dense runs as raw units.
#include "schema/schema.h"
#include "schema/schema_pack_impl.h"
#include "schema/schema_pack_kernels.h"

namespace {

struct PortableKernel {
  static int count_nonzero(uint64_t nz) { return int(((nz >> 7) * 0x0101010101010101ULL) >> 56); }
  static int count_header(unsigned h) {
    h = h - ((h >> 1) & 0x55);
    h = (h & 0x33) + ((h >> 2) & 0x33);
    return int((h + (h >> 4)) & 0x0F);
  }
  // Store every byte, advance only past the non-zero ones: no branches on the data.
  static void compact(uint8_t* o, uint64_t w, uint64_t) {
    int q = 0;
    for (int j = 0; j < 8; ++j) {
      uint8_t b = uint8_t(w >> (8 * j));
      o[q] = b;
      q += b != 0;
    }
  }
  // Each output byte's source comes from a table, so the eight loads do not wait on each other.
  static void expand(uint8_t* o, const uint8_t* in, unsigned h);
};

struct ExpandTable {
  uint8_t offset[256][8];  // for header h, byte j: how many set bits lie below bit j
  constexpr ExpandTable() : offset() {
    for (int h = 0; h < 256; ++h) {
      int q = 0;
      for (int j = 0; j < 8; ++j) {
        offset[h][j] = uint8_t(q);
        q += (h >> j) & 1;
      }
    }
  }
};
constexpr ExpandTable kExpand{};

inline void PortableKernel::expand(uint8_t* o, const uint8_t* in, unsigned h) {
  const uint8_t* off = kExpand.offset[h];
  for (int j = 0; j < 8; ++j) o[j] = uint8_t(in[off[j]] & (0u - ((h >> j) & 1)));
}

// pdep/pext are microcoded and slow on AMD before Zen 3; use them only where they are fast.
bool fast_bmi2() {
#if defined(__x86_64__) && defined(SCHEMA_HAVE_BMI2)
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
         !__builtin_cpu_is("znver1") && !__builtin_cpu_is("znver2");
#else
  return false;
#endif
}

const bool kBmi2 = fast_bmi2();

}  // namespace

extern "C" {

int schema_pack_portable(const void* src, int srcsz, void* buffer, int bufsz) {
  return pack_with<PortableKernel>(src, srcsz, buffer, bufsz);
}

int schema_unpack_portable(const void* src, int srcsz, void* buffer, int bufsz) {
  return unpack_with<PortableKernel>(src, srcsz, buffer, bufsz);
}

int schema_pack_uses_bmi2(void) {
  return kBmi2;
}

int schema_pack(const void* src, int srcsz, void* buffer, int bufsz) {
#if defined(SCHEMA_HAVE_BMI2)
  if (kBmi2) return schema_pack_bmi2(src, srcsz, buffer, bufsz);
#endif
  return schema_pack_portable(src, srcsz, buffer, bufsz);
}

int schema_unpack(const void* src, int srcsz, void* buffer, int bufsz) {
#if defined(SCHEMA_HAVE_BMI2)
  if (kBmi2) return schema_unpack_bmi2(src, srcsz, buffer, bufsz);
#endif
  return schema_unpack_portable(src, srcsz, buffer, bufsz);
}

}  // extern "C"
