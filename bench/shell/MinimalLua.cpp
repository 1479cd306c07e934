// The peers of the whole-process benchmark: the least a program can do to run an entry script,
// built once linked with LuaJIT alone and once with every library gameshell links.
// Usage: PROGRAM SCRIPT
#include <cstdio>

#include <lua.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
    return 2;
  }
  lua_State* L = luaL_newstate();
  if (!L) return 1;
  luaL_openlibs(L);
  int rc = luaL_dofile(L, argv[1]);
  if (rc != 0) std::fprintf(stderr, "%s: %s\n", argv[0], lua_tostring(L, -1));
  lua_close(L);
  return rc == 0 ? 0 : 1;
}
