// One-shot zlib functions added to lua-zlib's streaming module.
#include "engine/network/lua_zlib.h"

#include <zlib.h>

#include <algorithm>

#include "engine/network/lua_data_args.h"

extern "C" int luaopen_zlib(lua_State* L);

namespace {

// Inflated results larger than this are refused rather than grown into.
constexpr uLongf kUncompressLimit = 0x40000;

// zlib.compress(data, length): the zlib stream of the bytes, or no value when it does not fit in
// twice the input (very short inputs) or zlib fails.
int lz_compress(lua_State* L) {
  std::string_view data = gs::checkDataArgs(L, "#ferror in function 'lz_compress'.");
  // Room for twice the input, as the function promises; never more than zlib's bound for the
  // input, which every stream fits, so the results are the same with less memory.
  uLongf destLen =
      std::min<uLongf>(2 * static_cast<uLongf>(data.size()), compressBound(data.size()));
  // Script-owned scratch, so that a script error cannot leak it.
  auto* dest = static_cast<Bytef*>(lua_newuserdata(L, destLen ? destLen : 1));
  int status = compress(dest, &destLen, reinterpret_cast<const Bytef*>(data.data()), data.size());
  if (status != Z_OK) return 0;
  lua_pushlstring(L, reinterpret_cast<const char*>(dest), destLen);
  return 1;
}

// zlib.uncompress(data, length): the inflated bytes, or no value for anything that is not one
// complete zlib stream of at most kUncompressLimit bytes.
int lz_uncompress(lua_State* L) {
  // Shared by all calls: scripts run on one thread only, and the result is copied out.
  static Bytef acTemp[kUncompressLimit];
  std::string_view data = gs::checkDataArgs(L, "#ferror in function 'lz_uncompress'.");
  uLongf destLen = kUncompressLimit;
  int status =
      uncompress(acTemp, &destLen, reinterpret_cast<const Bytef*>(data.data()), data.size());
  if (status != Z_OK) return 0;
  lua_pushlstring(L, reinterpret_cast<const char*>(acTemp), destLen);
  return 1;
}

const luaL_Reg kZlibExtras[] = {
    {"compress", lz_compress},
    {"uncompress", lz_uncompress},
    {nullptr, nullptr},
};

}  // namespace

int luaopen_lua_zlib(lua_State* L) {
  lua_settop(L, 1);  // keep the module name that require passes
  lua_pushcfunction(L, luaopen_zlib);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  for (const luaL_Reg* r = kZlibExtras; r->name; ++r) {
    lua_pushcfunction(L, r->func);
    lua_setfield(L, -2, r->name);
  }
  return 1;
}
