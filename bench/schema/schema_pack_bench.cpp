// schema_pack/schema_unpack throughput against memcpy and Cap'n Proto's packed encoding.
#include <benchmark/benchmark.h>

#include <capnp/serialize-packed.h>
#include <kj/io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "RatioReporter.h"
#include "schema/schema.h"
#include "schema/schema_pack_kernels.h"

namespace {

// Many different buffers per case, so that the branch predictor cannot learn one of them.
constexpr int kBuffers = 64;

// Memory from aligned_alloc has to go back through free; the default delete[] would be wrong for
// it.
struct AlignedFree {
  void operator()(void* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t[], AlignedFree>;

Bytes alignedBytes(size_t n) {
  // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 1200 becomes
  // 19 * 64 = 1216, and 1024 stays 1024.
  return Bytes(static_cast<uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64)));
}

struct Case {
  // Bytes in each plain buffer. The vectors below run in parallel: index b refers to the same
  // source buffer in each of them.
  size_t size = 0;
  std::vector<Bytes> plain;   // source buffers
  std::vector<Bytes> packed;  // schema_pack of each
  std::vector<int> packedSize;
  std::vector<Bytes> capnp;  // Cap'n Proto packing of each
  std::vector<size_t> capnpSize;
  // run() writes here through a const Case, which works because a const unique_ptr still gives out
  // a mutable pointer.
  Bytes out;  // aligned destination, large enough for either direction
};

// Message-like: each byte zero with probability 1/2 (small numbers, lengths, descriptor counts);
// dense: no zero bytes at all.
Case makeCase(size_t size, bool messageLike) {
  Case c;
  c.size = size;
  // Fixed seeds make the data the same in each run. One generator serves all the buffers in turn,
  // so their contents differ from each other.
  std::mt19937 rng(messageLike ? 1 : 2);
  for (int b = 0; b < kBuffers; ++b) {
    Bytes p = alignedBytes(size);
    for (size_t i = 0; i < size; ++i) {
      // The remainder is 0 to 254, so v is 1 to 255 and never zero; zeros come only from the coin
      // flip below.
      uint8_t v = uint8_t(1 + rng() % 255);
      p[i] = (messageLike && (rng() & 1)) ? 0 : v;
    }
    // Room for one extra byte per 8 input bytes plus 64 spare: 1216 for 1024 bytes, 73792 for
    // 65536.
    size_t cap = size + size / 8 + 64;
    Bytes packed = alignedBytes(cap);
    int n = schema_pack(p.get(), int(size), packed.get(), int(cap));
    Bytes cp = alignedBytes(cap);
    kj::ArrayOutputStream aos(kj::arrayPtr(cp.get(), cap));
    {
      capnp::_::PackedOutputStream pos(aos);
      // Cap'n Proto packs whole 8-byte words, so size has to be a multiple of 8. The inner block
      // ends the packing stream before aos is asked how much was written.
      pos.write(p.get(), size);
    }
    c.capnpSize.push_back(aos.getArray().size());
    c.plain.push_back(std::move(p));
    c.packed.push_back(std::move(packed));
    c.packedSize.push_back(n);
    c.capnp.push_back(std::move(cp));
  }
  c.out = alignedBytes(size + size / 8 + 64);
  return c;
}

const Case& getCase(size_t size, bool messageLike) {
  // The first call builds all four cases, whichever one is asked for. run() calls this before its
  // timed loop, so that work stays out of the measurements.
  static Case cases[2][2] = {
      {makeCase(1024, false), makeCase(65536, false)},
      {makeCase(1024, true), makeCase(65536, true)},
  };
  // Only 1024 and 65536 have a column; another size would silently get the 1024 case. A new size
  // in PACK_BENCH needs a new column and a new index rule here.
  return cases[messageLike][size == 65536];
}

enum class Op {
  Memcpy,
  SchemaPack,
  SchemaUnpack,
  PortablePack,
  PortableUnpack,
  CapnpPack,
  CapnpUnpack
};

void run(benchmark::State& st, Op op, bool messageLike) {
  const Case& c = getCase(size_t(st.range(0)), messageLike);
  // Has to stay equal to the size makeCase gives c.out, as the packers are told they may write
  // this much.
  const int cap = int(c.size + c.size / 8 + 64);
  uint8_t* out = c.out.get();
  int i = 0;
  for (auto _ : st) {
    // The mask works as a remainder only while kBuffers is a power of two: 63 is followed by 0. At
    // 65536 bytes the cycle reads through 4 MiB of plain data, so memcpy is not measured on one
    // warm buffer either.
    const int b = i++ & (kBuffers - 1);
    switch (op) {
      case Op::Memcpy:
        std::memcpy(out, c.plain[b].get(), c.size);
        break;
      case Op::SchemaPack:
        benchmark::DoNotOptimize(schema_pack(c.plain[b].get(), int(c.size), out, cap));
        break;
      case Op::SchemaUnpack:
        benchmark::DoNotOptimize(schema_unpack(c.packed[b].get(), c.packedSize[b], out, cap));
        break;
      case Op::PortablePack:
        benchmark::DoNotOptimize(schema_pack_portable(c.plain[b].get(), int(c.size), out, cap));
        break;
      case Op::PortableUnpack:
        benchmark::DoNotOptimize(
            schema_unpack_portable(c.packed[b].get(), c.packedSize[b], out, cap));
        break;
      case Op::CapnpPack: {
        // Made anew in each iteration, so that writing starts again at the beginning of out.
        kj::ArrayOutputStream aos(kj::arrayPtr(out, size_t(cap)));
        capnp::_::PackedOutputStream pos(aos);
        pos.write(c.plain[b].get(), c.size);
        break;
      }
      case Op::CapnpUnpack: {
        kj::ArrayInputStream ais(kj::arrayPtr(c.capnp[b].get(), c.capnpSize[b]));
        capnp::_::PackedInputStream pis(ais);
        // Asks for the full unpacked size, so the whole packed buffer is decoded.
        pis.read(out, c.size);
        break;
      }
    }
    // Makes the compiler treat the writes to out as observed; otherwise it could drop the memcpy.
    benchmark::ClobberMemory();
  }
  // Counts plain bytes in both directions, so the throughput of packing, unpacking and memcpy can
  // be compared directly.
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(c.size));
  long long packed = 0, capnp = 0;
  for (int b = 0; b < kBuffers; ++b) {
    packed += c.packedSize[b];
    capnp += static_cast<long long>(c.capnpSize[b]);
  }
  // Packed size over plain size across all 64 buffers; below 1 means packing saves space. With
  // half the bytes zero, a Cap'n Proto word averages one tag byte and four data bytes, about 5 / 8
  // = 0.63. Both counters describe the data, so they appear with each operation, memcpy included.
  st.counters["packed_ratio"] = double(packed) / double(c.size * kBuffers);
  st.counters["capnp_ratio"] = double(capnp) / double(c.size * kBuffers);
}

// Registers names of the form run/schema_pack_msg/1024. main builds the same strings for its
// ratios, so the names and sizes here have to agree with those there.
#define PACK_BENCH(name, op, like) BENCHMARK_CAPTURE(run, name, op, like)->Arg(1024)->Arg(65536)
PACK_BENCH(memcpy_msg, Op::Memcpy, true);
PACK_BENCH(schema_pack_msg, Op::SchemaPack, true);
PACK_BENCH(capnp_pack_msg, Op::CapnpPack, true);
PACK_BENCH(schema_unpack_msg, Op::SchemaUnpack, true);
PACK_BENCH(capnp_unpack_msg, Op::CapnpUnpack, true);
PACK_BENCH(portable_pack_msg, Op::PortablePack, true);
PACK_BENCH(portable_unpack_msg, Op::PortableUnpack, true);
PACK_BENCH(memcpy_dense, Op::Memcpy, false);
PACK_BENCH(schema_pack_dense, Op::SchemaPack, false);
PACK_BENCH(capnp_pack_dense, Op::CapnpPack, false);
PACK_BENCH(schema_unpack_dense, Op::SchemaUnpack, false);
PACK_BENCH(capnp_unpack_dense, Op::CapnpUnpack, false);
PACK_BENCH(portable_pack_dense, Op::PortablePack, false);
PACK_BENCH(portable_unpack_dense, Op::PortableUnpack, false);

}  // namespace

int main(int argc, char** argv) {
  // Says which kernels the schema_pack figures stand for. The portable_* cases call the portable
  // functions by name, whatever is printed here.
  std::printf("schema_pack uses the %s kernels\n", schema_pack_uses_bmi2() ? "BMI2" : "portable");
  std::vector<std::pair<std::string, std::string>> pairs;
  // Two kinds, two sizes and six pairs give 24 ratios.
  for (const char* kind : {"msg", "dense"}) {
    for (const char* size : {"1024", "65536"}) {
      auto name = [&](const char* what) {
        return std::string("run/") + what + "_" + kind + "/" + size;
      };
      // Ours comes first and the peer second, since the reporter prints peer time / our time.
      pairs.push_back({name("schema_pack"), name("capnp_pack")});
      pairs.push_back({name("schema_unpack"), name("capnp_unpack")});
      pairs.push_back({name("schema_pack"), name("memcpy")});
      pairs.push_back({name("schema_unpack"), name("memcpy")});
      pairs.push_back({name("portable_pack"), name("capnp_pack")});
      pairs.push_back({name("portable_unpack"), name("capnp_unpack")});
    }
  }
  // A pair with a side that did not run, for example because of a filter, has time 0 and is left
  // out of the printed ratios.
  return schemabench::runWithRatios(argc, argv, pairs);
}
