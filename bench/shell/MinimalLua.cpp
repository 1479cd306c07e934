// The peer of the whole-process benchmark: the least a program can do to run an entry script,
// linked against the same libraries as gameshell. Usage: minimal_lua SCRIPT
#include <cstdio>

#include <lua.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_lua SCRIPT\n");
    return 2;
  }
  lua_State* L = luaL_newstate();
  if (!L) return 1;
  luaL_openlibs(L);
  int rc = luaL_dofile(L, argv[1]);
  if (rc != 0) std::fprintf(stderr, "minimal_lua: %s\n", lua_tostring(L, -1));
  lua_close(L);
  return rc == 0 ? 0 : 1;
}
