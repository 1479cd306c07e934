// The engine's script-library extensions: preload entries for LuaSocket, zlib and cjson.
#pragma once

#include <lua.hpp>

// Fills package.preload; opens nothing. Scripts get each module by requiring it.
void luaopen_lua_extensions(lua_State* L);

// Preload entries for LuaSocket's modules written in Lua ("socket", "mime", "ltn12", ...).
void luaopen_luasocket_scripts(lua_State* L);
