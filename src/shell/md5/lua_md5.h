// The "hash" script module: "md5", "base64encode" and "base64decode".
#pragma once

#include <lua.hpp>

// Creates (or reuses) the global table "hash" and registers its functions. Returns 1.
int register_md5(lua_State* L);
