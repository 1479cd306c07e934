// LuaSocket's Lua-written modules, loaded from the files the lua-socket package installs.
//
// Preload entries (rather than a package.path entry) keep them requirable whatever search path
// the scripts set, and expose nothing else from that directory.
#include <string>

#include "engine/network/lua_extensions.h"

namespace {

struct ScriptModule {
  const char* name;
  const char* file;  // relative to GS_LUA_SCRIPT_DIR
};

const ScriptModule kScripts[] = {
    {"ltn12", "ltn12.lua"},
    {"mime", "mime.lua"},
    {"socket", "socket.lua"},
    {"socket.ftp", "socket/ftp.lua"},
    {"socket.headers", "socket/headers.lua"},
    {"socket.http", "socket/http.lua"},
    {"socket.mbox", "socket/mbox.lua"},
    {"socket.smtp", "socket/smtp.lua"},
    {"socket.tp", "socket/tp.lua"},
    {"socket.url", "socket/url.lua"},
};

// Loader called by require with the module name; upvalue: the file's path.
int loadScriptModule(lua_State* L) {
  const char* path = lua_tostring(L, lua_upvalueindex(1));
  if (luaL_loadfile(L, path) != 0) lua_error(L);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

}  // namespace

void luaopen_luasocket_scripts(lua_State* L) {
  int top = lua_gettop(L);
  luaL_findtable(L, LUA_GLOBALSINDEX, "package.preload", 16);
  for (const ScriptModule& m : kScripts) {
    std::string path = std::string(GS_LUA_SCRIPT_DIR) + "/" + m.file;
    lua_pushlstring(L, path.data(), path.size());
    lua_pushcclosure(L, loadScriptModule, 1);
    lua_setfield(L, -2, m.name);
  }
  lua_settop(L, top);
}
