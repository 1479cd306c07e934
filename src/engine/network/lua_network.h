// The engine's network script-module registration.
#pragma once

#include <lua.hpp>

// Fills the preload table of the script-library extensions. Returns 1; callers ignore it.
int register_network_module(lua_State* L);
