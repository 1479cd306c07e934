// schema_pack/schema_unpack (and their portable builds) against Cap'n Proto's packed encoding, each
// pair alternating in one loop: on three real messages of the codec benchmark's type, and on random
// buffers (message-like and dense) of 1 KiB and 64 KiB.
#include <benchmark/benchmark.h>

#include <capnp/serialize-packed.h>
#include <kj/io.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PlayerMessage.h"
#include "schema/lschema.h"
#include "schema/schema.h"
#include "schema/schema_pack_kernels.h"
#include "support/GoalReporter.h"
#include "support/Paired.h"

namespace {

// Many different buffers per case, so that the branch predictor cannot learn one of them; fewer
// of the large ones, so that a case stays within the caches and the other processes' memory
// traffic does not weigh on whichever side it meets.
constexpr int kBuffers = 64;
constexpr int kLargeBuffers = 8;

// Memory from aligned_alloc has to go back through free; the default delete[] would be wrong for
// it.
struct AlignedFree {
  void operator()(void* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t[], AlignedFree>;

// Zero-filled to a whole number of 64-byte lines.
Bytes alignedBytes(size_t n) {
  size_t rounded = (n + 63) / 64 * 64;
  Bytes b(static_cast<uint8_t*>(std::aligned_alloc(64, rounded)));
  std::memset(b.get(), 0, rounded);
  return b;
}

size_t roomFor(size_t n) {
  return n + n / 8 + 64;
}

struct Buffer {
  size_t size = 0;   // source bytes
  size_t words = 0;  // the source rounded up to whole 8-byte words (Cap'n Proto's unit)
  Bytes plain;       // source, zero-padded to `words`
  Bytes packed;      // schema_pack of it
  int packedSize = 0;
  Bytes capnp;  // Cap'n Proto packing of its words
  size_t capnpSize = 0;
};

struct Case {
  std::vector<Buffer> buffers;
  size_t largest = 0;
  // run() writes here through a const Case, which works because a const unique_ptr still gives out
  // a mutable pointer.
  Bytes out;  // aligned destination, large enough for either direction
};

Case makeCase(const std::vector<std::string>& sources) {
  Case c;
  for (const std::string& s : sources) {
    Buffer b;
    b.size = s.size();
    b.words = (s.size() + 7) / 8 * 8;
    b.plain = alignedBytes(b.words);
    std::memcpy(b.plain.get(), s.data(), s.size());
    size_t cap = roomFor(b.words);
    b.packed = alignedBytes(cap);
    b.packedSize = schema_pack(b.plain.get(), int(b.size), b.packed.get(), int(cap));
    b.capnp = alignedBytes(cap);
    kj::ArrayOutputStream aos(kj::arrayPtr(b.capnp.get(), cap));
    {
      capnp::_::PackedOutputStream pos(aos);
      pos.write(b.plain.get(), b.words);
    }
    b.capnpSize = aos.getArray().size();
    c.largest = std::max(c.largest, b.words);
    c.buffers.push_back(std::move(b));
  }
  c.out = alignedBytes(roomFor(c.largest));
  return c;
}

// Message-like: each byte zero with probability 1/2 (small numbers, lengths, descriptor counts);
// dense: no zero bytes at all.
Case randomCase(size_t size, bool messageLike) {
  std::mt19937 rng(messageLike ? 1 : 2);
  std::vector<std::string> sources;
  for (int b = 0; b < (size > 1024 ? kLargeBuffers : kBuffers); ++b) {
    std::string p(size, '\0');
    for (size_t i = 0; i < size; ++i) {
      char v = char(1 + rng() % 255);
      p[i] = (messageLike && (rng() & 1)) ? '\0' : v;
    }
    sources.push_back(std::move(p));
  }
  return makeCase(sources);
}

// A new player, the codec benchmark's message and a long-standing one, encoded by schema.core.
constexpr const char kPlayers[] = R"lua(
local core = require "schema.core"
local S = core.newproto(BUNDLE)
local T = core.querytype(S, "Player")
local fresh = makeMsg(7)
fresh.level, fresh.gold, fresh.exp, fresh.vip = 1, 0, 0, false
fresh.guild, fresh.sign, fresh.friends, fresh.items = "", "", {}, {fresh.items[1]}
local veteran = makeMsg(900001)
veteran.gold, veteran.exp = 2 ^ 40, 2 ^ 45
for i = 1, 40 do veteran.friends[i] = 100000 + i * 37 end
for i = 1, 32 do veteran.items[i] = {id = 5000 + i, count = i * i, name = "relic of age " .. i} end
MESSAGES = {core.encode(T, fresh), core.encode(T, makeMsg(1)), core.encode(T, veteran)}
core.deleteproto(S)
)lua";

std::vector<std::string> playerMessages() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaopen_schema_core(L);
  lua_pop(L, 1);
  schemabench::setUpPlayers(L, kPlayers);
  std::vector<std::string> out;
  lua_getglobal(L, "MESSAGES");
  for (int i = 1; i <= 3; ++i) {
    lua_rawgeti(L, -1, i);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    out.emplace_back(s, n);
    lua_pop(L, 1);
  }
  lua_close(L);
  return out;
}

enum class Kind { Players, MessageLike1K, MessageLike64K, Dense1K, Dense64K };
constexpr const char* kKindNames[] = {"players", "msg_1k", "msg_64k", "dense_1k", "dense_64k"};

const Case& getCase(Kind kind) {
  static Case cases[] = {makeCase(playerMessages()), randomCase(1024, true),
                         randomCase(65536, true), randomCase(1024, false),
                         randomCase(65536, false)};
  return cases[int(kind)];
}

enum class Op { SchemaPack, SchemaUnpack, PortablePack, PortableUnpack, CapnpPack, CapnpUnpack };

// One pass of `op` over every buffer of the case.
void runOp(Op op, const Case& c) {
  uint8_t* out = c.out.get();
  const int cap = int(roomFor(c.largest));
  for (const Buffer& b : c.buffers) {
    switch (op) {
      case Op::SchemaPack:
        benchmark::DoNotOptimize(schema_pack(b.plain.get(), int(b.size), out, cap));
        break;
      case Op::SchemaUnpack:
        benchmark::DoNotOptimize(schema_unpack(b.packed.get(), b.packedSize, out, cap));
        break;
      case Op::PortablePack:
        benchmark::DoNotOptimize(schema_pack_portable(b.plain.get(), int(b.size), out, cap));
        break;
      case Op::PortableUnpack:
        benchmark::DoNotOptimize(schema_unpack_portable(b.packed.get(), b.packedSize, out, cap));
        break;
      case Op::CapnpPack: {
        kj::ArrayOutputStream aos(kj::arrayPtr(out, size_t(cap)));
        capnp::_::PackedOutputStream pos(aos);
        pos.write(b.plain.get(), b.words);
        break;
      }
      case Op::CapnpUnpack: {
        kj::ArrayInputStream ais(kj::arrayPtr(b.capnp.get(), b.capnpSize));
        capnp::_::PackedInputStream pis(ais);
        pis.read(out, b.words);
        break;
      }
    }
    benchmark::ClobberMemory();
  }
}

// The three real messages are few and small: they are packed this many times per timed call,
// so that a call is not lost in the clock's resolution.
constexpr int kPlayerRounds = 32;

void pairedOps(benchmark::State& st, Op subject, Op peer, Kind kind) {
  const Case& c = getCase(kind);
  const int rounds = kind == Kind::Players ? kPlayerRounds : 1;
  benchsupport::paired(
      st,
      [&] {
        for (int r = 0; r < rounds; ++r) runOp(subject, c);
      },
      [&] {
        for (int r = 0; r < rounds; ++r) runOp(peer, c);
      });
  long long bytes = 0, packed = 0, capnp = 0;
  for (const Buffer& b : c.buffers) {
    bytes += static_cast<long long>(b.size);
    packed += b.packedSize;
    capnp += static_cast<long long>(b.capnpSize);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * rounds * bytes);
  st.counters["packed_ratio"] = double(packed) / double(bytes);
  st.counters["capnp_ratio"] = double(capnp) / double(bytes);
}

struct Pair {
  const char* name;
  Op subject, peer;
  const char* label;
  double goal;  // at most, subject time / peer time
};

constexpr Pair kPairs[] = {
    {"pack_vs_capnp", Op::SchemaPack, Op::CapnpPack, "schema_pack vs capnp pack", 1.0},
    {"unpack_vs_capnp", Op::SchemaUnpack, Op::CapnpUnpack, "schema_unpack vs capnp unpack", 1.0},
    {"portable_pack_vs_capnp", Op::PortablePack, Op::CapnpPack, "portable pack vs capnp pack", 1.5},
    {"portable_unpack_vs_capnp", Op::PortableUnpack, Op::CapnpUnpack,
     "portable unpack vs capnp unpack", 1.5},
};

}  // namespace

int main(int argc, char** argv) {
  std::printf("schema_pack uses the %s kernels\n", schema_pack_uses_bmi2() ? "BMI2" : "portable");
  std::printf("the three messages:");
  for (const Buffer& b : getCase(Kind::Players).buffers)
    std::printf(" %zu bytes (packed %d)", b.size, b.packedSize);
  std::printf("\n");
  std::vector<benchsupport::Goal> goals;
  for (int k = 0; k < 5; ++k) {
    for (const Pair& p : kPairs) {
      std::string name = std::string(p.name) + "/" + kKindNames[k];
      benchmark::RegisterBenchmark(name.c_str(), pairedOps, p.subject, p.peer, Kind(k));
      goals.push_back({name + "/ratio", std::string(p.label) + ", " + kKindNames[k], p.goal, true});
    }
  }
  return benchsupport::runWithGoals(
      argc, argv,
      "ratios (subject time / peer time, median of the pairs; below 1: faster):", goals);
}
