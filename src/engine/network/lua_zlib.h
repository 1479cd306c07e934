// Opener of the "zlib" script module: lua-zlib's module plus one-shot "compress" and "uncompress".
#pragma once

#include <lua.hpp>

int luaopen_lua_zlib(lua_State* L);
