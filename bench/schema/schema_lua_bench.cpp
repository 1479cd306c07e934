// "encode"/"decode" of schema.core against lua-cjson on the same table, alternating in one loop,
// and allocation counts.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstddef>

#include "PlayerMessage.h"
#include "schema/lschema.h"
#include "support/GoalReporter.h"
#include "support/Paired.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace {

// Counts the script state's allocations (growth only) behind its own allocator.
struct AllocCount {
  lua_Alloc inner;
  void* inner_ud;
  long long count;
};
// Its address is the allocator's user data, so it must outlive lua_close, which still frees
// through it.
AllocCount g_alloc;

// A zero nsize is a free and a smaller one a shrink, and neither counts; growing 32 bytes to 64
// does. A null ptr is tested by itself because osize need not be a block size then.
void* countingAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* a = static_cast<AllocCount*>(ud);
  if (nsize > 0 && (ptr == nullptr || nsize > osize)) ++a->count;
  return a->inner(a->inner_ud, ptr, osize, nsize);
}

int luaAllocs(lua_State* L) {
  lua_pushnumber(L, lua_Number(g_alloc.count));
  return 1;
}

// Needs BUNDLE and makeMsg, and leaves the globals that the C++ code looks up by name. The timed
// encoders get a new id each round, while the decoders reread one input. In allocsPerCall the full
// collection after the warm-up also drops that pass's results, which the second pass would
// otherwise find and reuse. Over 256 calls, 256 allocations give 1.0 and one more gives about
// 1.004.
constexpr const char kSetup[] = R"lua(
core = require "schema.core"
cjson = require "cjson"
S = core.newproto(BUNDLE)
T = core.querytype(S, "Player")
MSG = makeMsg(1)
BYTES = core.encode(T, MSG)
JSON = cjson.encode(MSG)
local enc, dec, jenc, jdec = core.encode, core.decode, cjson.encode, cjson.decode
function schemaEncode(n) local m = MSG for i = 1, n do m.id = i enc(T, m) end end
function jsonEncode(n) local m = MSG for i = 1, n do m.id = i jenc(m) end end
function schemaDecode(n) local b = BYTES for i = 1, n do dec(T, b) end end
function jsonDecode(n) local j = JSON for i = 1, n do jdec(j) end end

-- Allocation counts, GC paused. Every input is distinct and no live string equals its result,
-- so each result is a new string (an equal live one would be reused and hide the count).
local ENC_IN, PACK_IN, UNPACK_IN = {}, {}, {}
for i = 1, 256 do
  ENC_IN[i] = makeMsg(1000 + i)
  PACK_IN[i] = core.encode(T, makeMsg(2000 + i))
  UNPACK_IN[i] = core.pack(core.encode(T, makeMsg(3000 + i)))
end
local pack, unpack = core.pack, core.unpack
local ops = {
  encode = function(i) return enc(T, ENC_IN[i]) end,
  pack = function(i) return pack(PACK_IN[i]) end,
  unpack = function(i) return unpack(UNPACK_IN[i]) end,
}
function allocsPerCall(name)
  local op = ops[name]
  for i = 1, 256 do op(i) end  -- warm-up: buffers reach their size
  collectgarbage() collectgarbage("stop")
  local before = allocs()
  for i = 1, 256 do op(i) end
  local n = (allocs() - before) / 256
  collectgarbage("restart")
  return n
end
)lua";

// Built on the first call and then shared, so each benchmark must leave the stack as it found it.
lua_State* state() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    // The old allocator is saved before the wrapper replaces it, since the wrapper must pass on
    // blocks that it made earlier too.
    g_alloc.inner = lua_getallocf(s, &g_alloc.inner_ud);
    lua_setallocf(s, countingAlloc, &g_alloc);
    luaL_openlibs(s);
    luaopen_schema_core(s);
    lua_pop(s, 1);
    lua_getglobal(s, "package");
    lua_getfield(s, -1, "preload");
    // With the loader in package.preload, require finds cjson without searching the file system.
    lua_pushcfunction(s, luaopen_cjson);
    lua_setfield(s, -2, "cjson");
    lua_pop(s, 2);
    lua_register(s, "allocs", luaAllocs);
    schemabench::setUpPlayers(s, kSetup);
    return s;
  }();
  return L;
}

// Many messages per call spread the cost of entering Lua thinly over them.
constexpr int kBatch = 100;

// One timed call of FN(kBatch); false (and the benchmark skipped) on a script error.
bool callBatch(benchmark::State& st, lua_State* L, const char* fn) {
  lua_getglobal(L, fn);
  lua_pushinteger(L, kBatch);
  if (lua_pcall(L, 1, 0, 0) == 0) return true;
  // The text belongs to the Lua string on the stack, so it is handed over before the pop.
  st.SkipWithError(lua_tostring(L, -1));
  lua_pop(L, 1);
  return false;
}

// The two sides leave garbage alike; a collection between the calls keeps a cycle from landing
// in one side's time.
void pairedLua(benchmark::State& st, const char* subject, const char* peer) {
  lua_State* L = state();
  // Shared by both closures: after the first script error, neither side runs its script again.
  bool ok = true;
  benchsupport::paired(
      st, [&] { ok = ok && callBatch(st, L, subject); }, [&] { ok = ok && callBatch(st, L, peer); },
      [&] { lua_gc(L, LUA_GCCOLLECT, 0); });
  // Only the subject's messages count as items: 100 per iteration, though the peer handles 100 as
  // well.
  st.SetItemsProcessed(st.iterations() * kBatch);
}

void BM_PairedEncode(benchmark::State& st) {
  pairedLua(st, "schemaEncode", "jsonEncode");
}
void BM_PairedDecode(benchmark::State& st) {
  pairedLua(st, "schemaDecode", "jsonDecode");
}
BENCHMARK(BM_PairedEncode);
BENCHMARK(BM_PairedDecode);

void BM_AllocsPerCall(benchmark::State& st, const char* op) {
  lua_State* L = state();
  double perCall = 0;
  // The result is the count, not the time: each iteration overwrites perCall, so the counter shows
  // the last one.
  for (auto _ : st) {
    lua_getglobal(L, "allocsPerCall");
    lua_pushstring(L, op);
    lua_call(L, 1, 1);
    perCall = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  st.counters["allocs_per_call"] = perCall;
  lua_getglobal(L, "BYTES");
  st.counters["message_bytes"] = double(lua_objlen(L, -1));
  lua_getglobal(L, "JSON");
  st.counters["json_bytes"] = double(lua_objlen(L, -1));
  lua_pop(L, 2);
}
BENCHMARK_CAPTURE(BM_AllocsPerCall, encode, "encode")->Iterations(20);
BENCHMARK_CAPTURE(BM_AllocsPerCall, pack, "pack")->Iterations(20);
BENCHMARK_CAPTURE(BM_AllocsPerCall, unpack, "unpack")->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  int rc = benchsupport::runWithGoals(
      argc, argv,
      "schema.core against lua-cjson (subject time / peer time, median of the pairs; below 1: "
      "faster), and allocations per call after warm-up (the result string alone):",
      {{"BM_PairedEncode/ratio", "encode vs cjson.encode", 1.0},
       {"BM_PairedDecode/ratio", "decode vs cjson.decode", 1.0},
       {"BM_AllocsPerCall/encode/allocs_per_call", "allocations per encode", 1.0},
       {"BM_AllocsPerCall/pack/allocs_per_call", "allocations per pack", 1.0},
       {"BM_AllocsPerCall/unpack/allocs_per_call", "allocations per unpack", 1.0}});
  // The schema is deleted while its state is still open, and only after the benchmarks, which use
  // the type taken from it. If no benchmark has built the state, this call does. After lua_close,
  // state() must not be called again, as it would return the closed pointer.
  lua_State* L = state();
  lua_getglobal(L, "core");
  lua_getfield(L, -1, "deleteproto");
  lua_getglobal(L, "S");
  lua_call(L, 1, 0);
  lua_close(L);
  return rc;
}
