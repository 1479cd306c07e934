// "compress"/"uncompress" against direct zlib calls; cjson decode with "decode_lua_nil" on vs off.
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/network/lua_network.h"
#include "support/Paired.h"

namespace {

// About 100 KB of game-like JSON: records with numbers, texts and a few nulls.
std::string document() {
  std::string s = "[";
  for (int i = 0; s.size() < 100 * 1000; ++i) {
    if (i) s += ",";
    s += "{\"id\":" + std::to_string(i * 7919) + ",\"name\":\"player" + std::to_string(i) +
         "\",\"level\":" + std::to_string(i % 60) +
         ",\"guild\":" + (i % 3 ? "\"guild" + std::to_string(i % 17) + "\"" : std::string("null")) +
         ",\"items\":[1,2," + (i % 5 ? "3" : "null") + "],\"score\":" + std::to_string(i * 1.25) +
         "}";
  }
  return s + "]";
}

struct Lua {
  Lua() {
    L = luaL_newstate();
    luaL_openlibs(L);
    register_network_module(L);
  }
  ~Lua() { lua_close(L); }
  // Pushes module.fn for the loop; returns its registry reference.
  int ref(const char* module, const char* fn) {
    lua_getglobal(L, "require");
    lua_pushstring(L, module);
    lua_call(L, 1, 1);
    lua_getfield(L, -1, fn);
    int r = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return r;
  }
  // Keeps `data` as a script string so that the loop does not copy it in each time.
  int string(const std::string& data) {
    lua_pushlstring(L, data.data(), data.size());
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  // fn(data, #data), or fn(data); the result is popped.
  void call(int fn, int data, double length, bool withLength = true) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_rawgeti(L, LUA_REGISTRYINDEX, data);
    if (withLength) lua_pushnumber(L, length);
    lua_call(L, withLength ? 2 : 1, 1);
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_pop(L, 1);
  }
  lua_State* L;
};

const std::string& input() {
  static const std::string doc = document();
  return doc;
}

std::string compressed() {
  uLongf len = compressBound(input().size());
  std::string out(len, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &len,
           reinterpret_cast<const Bytef*>(input().data()), input().size());
  out.resize(len);
  return out;
}

void BM_PairedZlibCompress(benchmark::State& state) {
  Lua lua;
  int fn = lua.ref("zlib", "compress");
  int data = lua.string(input());
  std::vector<Bytef> out(2 * input().size());
  benchsupport::paired(
      state, [&] { lua.call(fn, data, input().size()); },
      [&] {
        uLongf len = out.size();
        benchmark::DoNotOptimize(compress(
            out.data(), &len, reinterpret_cast<const Bytef*>(input().data()), input().size()));
      });
}

void BM_PairedZlibUncompress(benchmark::State& state) {
  Lua lua;
  int fn = lua.ref("zlib", "uncompress");
  std::string z = compressed();
  int data = lua.string(z);
  std::vector<Bytef> out(0x40000);
  benchsupport::paired(
      state, [&] { lua.call(fn, data, z.size()); },
      [&] {
        uLongf len = out.size();
        benchmark::DoNotOptimize(
            uncompress(out.data(), &len, reinterpret_cast<const Bytef*>(z.data()), z.size()));
      });
}

// Two modules, so that each keeps its own setting: the subject strips nulls, the peer does not.
void BM_PairedCjsonDecodeLuaNil(benchmark::State& state) {
  Lua lua;
  int onFn = lua.ref("cjson", "decode");
  lua_getglobal(lua.L, "require");
  lua_pushstring(lua.L, "cjson");
  lua_call(lua.L, 1, 1);
  lua_getfield(lua.L, -1, "new");
  lua_call(lua.L, 0, 1);
  lua_getfield(lua.L, -1, "decode_lua_nil");
  lua_pushboolean(lua.L, 0);
  lua_call(lua.L, 1, 0);
  lua_getfield(lua.L, -1, "decode");
  int offFn = luaL_ref(lua.L, LUA_REGISTRYINDEX);
  lua_pop(lua.L, 2);
  int data = lua.string(input());
  auto on = [&] { lua.call(onFn, data, 0, false); };
  auto off = [&] { lua.call(offFn, data, 0, false); };
  if (state.range(0)) {
    // Both sides leave the same garbage; collecting it between the calls keeps a collection
    // cycle from landing in one side's time, and leaves the decoding work alone.
    lua_gc(lua.L, LUA_GCSTOP, 0);
    benchsupport::paired(state, on, off, [&] { lua_gc(lua.L, LUA_GCCOLLECT, 0); });
  } else {
    benchsupport::paired(state, on, off);
  }
}

}  // namespace

BENCHMARK(BM_PairedZlibCompress);
BENCHMARK(BM_PairedZlibUncompress);
BENCHMARK(BM_PairedCjsonDecodeLuaNil)->ArgName("collect_between")->Arg(0)->Arg(1);
