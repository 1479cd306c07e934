// Zero-packing against known byte vectors, short outputs and cut-short streams.
#include <gtest/gtest.h>

#include <random>

#include "schema/BundleBuilder.h"
#include "schema/schema.h"
#include "schema/schema_pack_kernels.h"

using schematest::hex;
using schematest::toHex;

namespace {

using Fn = int (*)(const void*, int, void*, int);
struct Kernels {
  const char* name;
  Fn pack, unpack;
};

// Every case runs on the public entry points and on each build of the group kernels.
class schema_packTest : public ::testing::TestWithParam<Kernels> {
 protected:
  void SetUp() override {
    if (GetParam().pack == schema_pack_bmi2 && !__builtin_cpu_supports("bmi2")) {
      GTEST_SKIP() << "no BMI2 on this processor";
    }
  }
  int packTo(const std::string& src, void* out, int cap) {
    return GetParam().pack(src.data(), int(src.size()), out, cap);
  }
  int unpackTo(const std::string& src, void* out, int cap) {
    return GetParam().unpack(src.data(), int(src.size()), out, cap);
  }
  std::string pack(const std::string& src) {
    int n = packTo(src, nullptr, 0);
    std::vector<char> out(static_cast<size_t>(n));
    EXPECT_EQ(packTo(src, out.data(), n), n);
    return std::string(out.data(), out.size());
  }
  int unpackSize(const std::string& src) { return unpackTo(src, nullptr, 0); }
  std::string unpack(const std::string& src) {
    int n = unpackSize(src);
    if (n < 0) return "FAIL";
    std::vector<char> out(static_cast<size_t>(n));
    EXPECT_EQ(unpackTo(src, out.data(), n), n);
    return std::string(out.data(), out.size());
  }
};

std::string nonzero(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(char(1 + i % 255));
  return s;
}

}  // namespace

TEST_P(schema_packTest, KnownVectors) {
  std::string z7 = hex("01 02 03 04 05 06 00 07");
  struct Case {
    const char* what;
    std::string src;
    std::string packed;
  } cases[] = {
      {"empty", "", ""},
      {"zero group", std::string(8, '\0'), hex("00")},
      {"one byte", hex("01 00 00 00 00 00 00 00"), hex("01 01")},
      {"short group", "abc", hex("07 61 62 63")},
      {"dense group", nonzero(8), hex("FF 00") + nonzero(8)},
      {"two dense groups", nonzero(16), hex("FF 01") + nonzero(16)},
      {"seven joins a raw unit", nonzero(8) + z7, hex("FF 01") + nonzero(8) + z7},
      {"seven alone", z7, hex("BF 01 02 03 04 05 06 07")},
      {"nine bytes", nonzero(9), hex("FF 00") + nonzero(8) + hex("01") + nonzero(9).substr(8)},
      {"full raw unit", nonzero(2048), hex("FF FF") + nonzero(2048)},
      {"raw unit and one more", nonzero(2056),
       hex("FF FF") + nonzero(2048) + hex("FF 00") + nonzero(2056).substr(2048)},
      {"five closes a raw unit", nonzero(8) + hex("01 02 03 04 05 00 00 00"),
       hex("FF 00") + nonzero(8) + hex("1F 01 02 03 04 05")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toHex(pack(c.src)), toHex(c.packed)) << c.what;
    std::string padded = c.src + std::string((8 - c.src.size() % 8) % 8, '\0');
    EXPECT_EQ(toHex(unpack(c.packed)), toHex(padded)) << c.what;
  }
  EXPECT_EQ(pack(nonzero(2056)).size(), 2060u);
  EXPECT_EQ(GetParam().pack("abc", -1, nullptr, 0), 0);
  EXPECT_EQ(GetParam().unpack("abc", 0, nullptr, 0), 0);
}

TEST_P(schema_packTest, ShortOutputsGetTheFullSizeAndNoOverrun) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    std::string src(size_t(rng() % 300), '\0');
    for (char& c : src) c = (rng() % 3) ? char(rng()) : 0;
    std::string packed = pack(src);
    for (size_t cap = 0; cap <= packed.size(); ++cap) {
      std::vector<char> out(cap);  // exactly sized for ASan
      ASSERT_EQ(packTo(src, out.data(), int(cap)), int(packed.size()));
    }
    std::string unpacked = unpack(packed);
    ASSERT_EQ(unpacked.substr(0, src.size()), src);
    for (size_t cap = 0; cap <= unpacked.size(); ++cap) {
      std::vector<char> out(cap);
      ASSERT_EQ(unpackTo(packed, out.data(), int(cap)), int(unpacked.size()));
    }
  }
}

TEST_P(schema_packTest, CutShortStreamsFail) {
  EXPECT_EQ(unpackSize(hex("FF 00 01 02 03 04 05 06 07")), -1);
  EXPECT_EQ(unpackSize(hex("FF")), -1);
  EXPECT_EQ(unpackSize(hex("03 41")), -1);
  EXPECT_EQ(unpackSize(hex("FF 01") + nonzero(15)), -1);
  EXPECT_EQ(unpackSize(hex("FF 00") + nonzero(8)), 8);
  EXPECT_EQ(unpackSize(hex("00 00 00")), 24);
}

INSTANTIATE_TEST_SUITE_P(Kernels, schema_packTest,
                         ::testing::Values(Kernels{"api", schema_pack, schema_unpack},
                                           Kernels{"portable", schema_pack_portable,
                                                   schema_unpack_portable},
                                           Kernels{"bmi2", schema_pack_bmi2, schema_unpack_bmi2}),
                         [](const auto& info) { return std::string(info.param.name); });
