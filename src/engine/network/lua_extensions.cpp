// Preload table of the script libraries linked into the host.
#include "engine/network/lua_extensions.h"

#include "engine/network/lua_cjson.h"
#include "engine/network/lua_zlib.h"

extern "C" {
// Registers the C openers of four script modules in package.preload and then adds LuaSocket's
// Lua-written modules. No module is opened here.
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {

const luaL_Reg kPreloads[] = {
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"zlib", luaopen_lua_zlib},
    {"cjson", luaopen_lua_cjson},
    {nullptr, nullptr},
};

}  // namespace

void luaopen_lua_extensions(lua_State* L) {
  int top = lua_gettop(L);
  luaL_findtable(L, LUA_GLOBALSINDEX, "package.preload", 8);
  for (const luaL_Reg* r = kPreloads; r->name; ++r) {
    lua_pushcfunction(L, r->func);
    lua_setfield(L, -2, r->name);
  }
  // Drops the preload table, and whatever else was pushed, so the caller's stack height is
  // unchanged.
  lua_settop(L, top);
  luaopen_luasocket_scripts(L);
}
