// Opener of the "cjson" script module: lua-cjson with the per-configuration "decode_lua_nil".
#pragma once

#include <lua.hpp>

int luaopen_lua_cjson(lua_State* L);
