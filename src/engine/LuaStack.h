// The script host's stack: owns the one lua_State, the script loader that searches through the
// file utilities, encrypted-chunk decryption, and calls of stored script functions by handler.
#pragma once

#include <lua.hpp>

#include <memory>
#include <string>

namespace cocos2d {

class LuaStack {
 public:
  static std::unique_ptr<LuaStack> create();
  ~LuaStack();
  LuaStack(const LuaStack&) = delete;
  LuaStack& operator=(const LuaStack&) = delete;

  lua_State* getLuaState() const { return L_; }

  // From now on, chunks that begin with `sign` are decrypted with `key` before compiling.
  void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
  void cleanupXXTEAKeyAndSign();

  // Compiles a chunk, decrypting it first when it carries the sign. Pushes the function and
  // returns 0, or pushes an error text and returns a Lua error code.
  int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

  // Strips ".lua"/".luac", tries the ".lua" file then the ".luac" file through the search paths.
  // Returns 0 when the script ran; errors are logged.
  int executeScriptFile(const char* filename);
  int executeString(const char* codes);

  // Stored script functions (listeners) are kept in the registry by handler number.
  int retainFunction(int index);
  void releaseFunction(int handler);
  // Calls the handler with the `numArgs` values on top of the stack (popped). Errors are logged.
  int executeFunctionByHandler(int handler, int numArgs);

  // Script errors logged so far in the process, by any stack: a chunk that did not load (an
  // entry script missing included) and every error that no pcall of the script caught.
  static int uncaughtErrors();

 private:
  LuaStack() = default;
  int executeFunction(int numArgs);
  lua_State* L_ = nullptr;
  bool xxteaEnabled_ = false;
  std::string key_;
  std::string sign_;
};

}  // namespace cocos2d
