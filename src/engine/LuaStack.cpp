// The loader is placed right after package.preload so that scripts in the bundle win over any
// file on package.path, as on the device.
#include "engine/LuaStack.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/Application.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/lua_cocos2d.h"
#include "engine/tolua.h"
#include "engine/xxtea.h"

namespace cocos2d {

namespace {

// Registry slot where create() leaves the owning LuaStack's address; stackOf() reads it back.
const char kStackKey[] = "gameshell.LuaStack";

// Shared by every stack in the process and atomic, so counting needs no lock.
std::atomic<int> errorsLogged{0};

// Every script error the engine reports goes through here, so the host can count them.
void logScriptError(const char* text) {
  ++errorsLogged;
  cocos2d::log("[LUA ERROR] %s", text ? text : "(error object is not a string)");
}

// Lua hands a C function only its lua_State. Coroutines share the registry, so this finds the
// owner from them too.
LuaStack* stackOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStackKey);
  auto* s = static_cast<LuaStack*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return s;
}

// print goes to standard output, flushed, so output interleaves predictably with the host's.
int lua_print(lua_State* L) {
  int n = lua_gettop(L);
  std::string line;
  // Stays at index n + 1 throughout the loop, so index -1 is this function at the start of each
  // pass. Looking up the global means a script's own replacement is honoured.
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (!s) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) line += '\t';
    line.append(s, len);
    lua_pop(L, 1);
  }
  line += '\n';
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
  return 0;
}

// os.exit tears the process down in order first: exit's own static destructors would otherwise
// run while the script state and the worker threads still use the objects they destroy.
int lua_os_exit(lua_State* L) {
  int status = EXIT_SUCCESS;
  // true gives EXIT_SUCCESS and false EXIT_FAILURE; a number is used as the status, and no
  // argument means success.
  if (lua_isboolean(L, 1)) {
    status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
  } else {
    status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
  }
  Application::exitProcess(status);
}

// Strips one extension at most. A name that is nothing but ".lua" is kept, since the size test is
// strict.
std::string stripLuaExtension(std::string name) {
  for (std::string_view ext : {".luac", ".lua"}) {
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
      return name.substr(0, name.size() - ext.size());
  }
  return name;
}

// require loader: "a.b" -> "a/b.lua", then "a/b.luac", through the search paths.
int lua_loader(lua_State* L) {
  std::string name = luaL_checkstring(L, 1);
  // Must precede the dot replacement: "ui.main.lua" becomes "ui.main", then "ui/main". The other
  // way round it would end as "ui/main/lua".
  std::string base = stripLuaExtension(name);
  for (char& c : base)
    if (c == '.') c = '/';
  FileUtils* fu = FileUtils::getInstance();
  std::string tried;
  for (const char* ext : {".lua", ".luac"}) {
    std::string path = fu->fullPathForFilename(base + ext);
    if (path.empty()) {
      tried += "\n\tno file '" + base + ext + "' in the search paths";
      continue;
    }
    std::string chunk = fu->getDataFromFile(path);
    LuaStack* stack = stackOf(L);
    std::string chunkName = "@" + base + ext;
    // A file that exists but does not compile raises an error here; the ".luac" file is not tried
    // after it.
    if (stack->luaLoadBuffer(L, chunk.data(), static_cast<int>(chunk.size()), chunkName.c_str())) {
      return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name.c_str(),
                        path.c_str(), lua_tostring(L, -1));
    }
    return 1;
  }
  // Returning a string rather than a function makes require add it to its error text and go on to
  // the next loader.
  lua_pushstring(L, tried.c_str());
  return 1;
}

void addLoader(lua_State* L) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaders");
  if (lua_istable(L, -1)) {
    int n = static_cast<int>(lua_objlen(L, -1));
    // Runs from the top down so no entry is overwritten before it is copied. With four loaders, 4
    // moves to 5, 3 to 4 and 2 to 3, which frees slot 2.
    for (int i = n; i >= 2; --i) {
      lua_rawgeti(L, -1, i);
      lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, lua_loader);
    lua_rawseti(L, -2, 2);
  }
  lua_pop(L, 2);
}

// Message handler for lua_pcall: it runs before the stack unwinds, so the failing calls still show
// in the trace.
int traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  luaL_traceback(L, L, msg ? msg : "(error object is not a string)", 1);
  return 1;
}

}  // namespace

std::unique_ptr<LuaStack> LuaStack::create() {
  std::unique_ptr<LuaStack> s(new LuaStack());
  s->L_ = luaL_newstate();
  lua_State* L = s->L_;
  // Comes before the print and os.exit replacements below, which would otherwise be overwritten by
  // the standard ones.
  luaL_openlibs(L);
  tolua_open(L);
  lua_pushlightuserdata(L, s.get());
  lua_setfield(L, LUA_REGISTRYINDEX, kStackKey);
  lua_register(L, "print", lua_print);
  lua_getglobal(L, "os");
  lua_pushcfunction(L, lua_os_exit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
  register_cocos2d_bindings(L);
  addLoader(L);
  return s;
}

LuaStack::~LuaStack() {
  if (!L_) return;
  unregister_cocos2d_bindings(L_);
  lua_close(L_);
}

// Clears the old pair first, so a null or empty key or sign leaves decryption off. Both are copied
// by length and may hold zero bytes.
void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen) {
  cleanupXXTEAKeyAndSign();
  if (key && keyLen > 0 && sign && signLen > 0) {
    key_.assign(key, static_cast<size_t>(keyLen));
    sign_.assign(sign, static_cast<size_t>(signLen));
    xxteaEnabled_ = true;
  }
}

void LuaStack::cleanupXXTEAKeyAndSign() {
  xxteaEnabled_ = false;
  key_.clear();
  sign_.clear();
}

// Works on the L passed in, not L_, so require can load from inside a coroutine. Exactly one value
// is pushed, function or error text.
int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
  // Null or negative input becomes an empty chunk, which compiles to a function that does nothing.
  if (!chunk || chunkSize < 0) chunkSize = 0;
  std::string_view data(chunk ? chunk : "", static_cast<size_t>(chunkSize));
  // Chunks without the sign are compiled as they are, so plain and encrypted scripts can be mixed.
  if (xxteaEnabled_ && data.size() >= sign_.size() && data.substr(0, sign_.size()) == sign_) {
    auto plain = xxteaDecrypt(data.substr(sign_.size()), key_);
    if (!plain) {
      lua_pushfstring(L, "%s: cannot decrypt the script chunk", chunkName);
      return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, plain->data(), plain->size(), chunkName);
  }
  return luaL_loadbuffer(L, data.data(), data.size(), chunkName);
}

int LuaStack::executeFunction(int numArgs) {
  // Index of the function below its arguments. With two arguments and a top of 3, fn is 1; the
  // insert puts the handler at 1 and the function at 2. lua_pcall consumes function and arguments,
  // so fn still names the handler for the final remove.
  int fn = lua_gettop(L_) - numArgs;
  lua_pushcfunction(L_, traceback);
  lua_insert(L_, fn);
  int rc = lua_pcall(L_, numArgs, 0, fn);
  if (rc) {
    logScriptError(lua_tostring(L_, -1));
    lua_pop(L_, 1);
  }
  lua_remove(L_, fn);
  return rc;
}

int LuaStack::executeScriptFile(const char* filename) {
  if (!filename) return 1;
  std::string base = stripLuaExtension(filename);
  FileUtils* fu = FileUtils::getInstance();
  for (const char* ext : {".lua", ".luac"}) {
    std::string path = fu->fullPathForFilename(base + ext);
    if (path.empty()) continue;
    std::string chunk = fu->getDataFromFile(path);
    std::string chunkName = "@" + base + ext;
    if (luaLoadBuffer(L_, chunk.data(), static_cast<int>(chunk.size()), chunkName.c_str())) {
      logScriptError(lua_tostring(L_, -1));
      lua_pop(L_, 1);
      return 1;
    }
    return executeFunction(0);
  }
  logScriptError(("can not get file data of " + std::string(filename)).c_str());
  return 1;
}

int LuaStack::executeString(const char* codes) {
  // Goes straight to Lua, without the sign check of luaLoadBuffer.
  if (luaL_loadstring(L_, codes ? codes : "")) {
    logScriptError(lua_tostring(L_, -1));
    lua_pop(L_, 1);
    return 1;
  }
  return executeFunction(0);
}

int LuaStack::uncaughtErrors() {
  return errorsLogged.load();
}

int LuaStack::retainFunction(int index) {
  // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays as it was.
  lua_pushvalue(L_, index);
  return luaL_ref(L_, LUA_REGISTRYINDEX);
}

void LuaStack::releaseFunction(int handler) {
  luaL_unref(L_, LUA_REGISTRYINDEX, handler);
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
  lua_rawgeti(L_, LUA_REGISTRYINDEX, handler);
  // A handler that does not name a function still has its arguments popped, keeping the stack
  // balanced; this returns 1 without logging.
  if (!lua_isfunction(L_, -1)) {
    lua_pop(L_, 1 + numArgs);
    return 1;
  }
  // Moves the function below its arguments, as executeFunction expects: a, b, f becomes f, a, b.
  lua_insert(L_, -(numArgs + 1));
  return executeFunction(numArgs);
}

}  // namespace cocos2d
