// "compress"/"uncompress" against direct zlib calls; cjson decode with "decode_lua_nil" on vs off.
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/network/lua_network.h"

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

void BM_ZlibCompressScript(benchmark::State& state) {
  Lua lua;
  int fn = lua.ref("zlib", "compress");
  int data = lua.string(input());
  for (auto _ : state) lua.call(fn, data, input().size());
  state.SetBytesProcessed(state.iterations() * input().size());
}

void BM_ZlibCompressDirect(benchmark::State& state) {
  std::vector<Bytef> out(2 * input().size());
  for (auto _ : state) {
    uLongf len = out.size();
    benchmark::DoNotOptimize(
        compress(out.data(), &len, reinterpret_cast<const Bytef*>(input().data()), input().size()));
  }
  state.SetBytesProcessed(state.iterations() * input().size());
}

void BM_ZlibUncompressScript(benchmark::State& state) {
  Lua lua;
  int fn = lua.ref("zlib", "uncompress");
  std::string z = compressed();
  int data = lua.string(z);
  for (auto _ : state) lua.call(fn, data, z.size());
  state.SetBytesProcessed(state.iterations() * input().size());
}

void BM_ZlibUncompressDirect(benchmark::State& state) {
  std::string z = compressed();
  std::vector<Bytef> out(0x40000);
  for (auto _ : state) {
    uLongf len = out.size();
    benchmark::DoNotOptimize(
        uncompress(out.data(), &len, reinterpret_cast<const Bytef*>(z.data()), z.size()));
  }
  state.SetBytesProcessed(state.iterations() * input().size());
}

void BM_CjsonDecode(benchmark::State& state) {
  Lua lua;
  int fn = lua.ref("cjson", "decode");
  int option = lua.ref("cjson", "decode_lua_nil");
  lua_rawgeti(lua.L, LUA_REGISTRYINDEX, option);
  lua_pushboolean(lua.L, state.range(0));
  lua_call(lua.L, 1, 0);
  int data = lua.string(input());
  for (auto _ : state) lua.call(fn, data, 0, false);
  state.SetBytesProcessed(state.iterations() * input().size());
}

}  // namespace

BENCHMARK(BM_ZlibCompressScript);
BENCHMARK(BM_ZlibCompressDirect);
BENCHMARK(BM_ZlibUncompressScript);
BENCHMARK(BM_ZlibUncompressDirect);
BENCHMARK(BM_CjsonDecode)->ArgName("decode_lua_nil")->Arg(0)->Arg(1);
