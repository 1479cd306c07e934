// The engine's network script-module registration, called once at start-up.
#include "engine/network/lua_network.h"

#include "engine/network/lua_extensions.h"

int register_network_module(lua_State* L) {
  luaopen_lua_extensions(L);
  return 1;
}
