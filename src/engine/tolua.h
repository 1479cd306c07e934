// The tolua-style registration and argument-test layer that the native script classes use.
//
// Class tables live in the registry under their type name and are themselves the class's metatable,
// so `SystemUtil:getUUID()` passes the class table as argument 1 and `tolua_isusertable` checks it.
#pragma once

#include <lua.hpp>

#include <string>

extern "C" {

struct tolua_Error {
  int index = 0;               // stack position of the failing argument
  int array = 0;               // nonzero when an array element failed
  const char* type = nullptr;  // the expected type
};

void tolua_open(lua_State* L);
void tolua_usertype(lua_State* L, const char* type);
// Creates (or reuses) the table `name` in the current module; a null name means the globals.
void tolua_module(lua_State* L, const char* name, int hasvar);
// Pushes the module `name` of the current module (null: the globals) as the current module.
void tolua_beginmodule(lua_State* L, const char* name);
void tolua_endmodule(lua_State* L);
// Puts the class table of type `name` under `lname` in the current module, derived from `base`.
void tolua_cclass(lua_State* L, const char* lname, const char* name, const char* base,
                  lua_CFunction col);
void tolua_function(lua_State* L, const char* name, lua_CFunction func);
// A class of static functions only (no collector) in the global module, derived from `base`,
// with the functions of `functions` (ended by {nullptr, nullptr}) in their order.
void tolua_static_class(lua_State* L, const char* name, const char* base,
                        const luaL_Reg* functions);

// Argument tests: 1 when the argument fits; otherwise 0 and `err` says why. `def` nonzero lets an
// absent argument pass. Like the engine's, the string and boolean tests let nil through.
int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err);
int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err);

// Conversions; an absent argument yields `def`. tolua_tostring gives null for nil.
const char* tolua_tostring(lua_State* L, int narg, const char* def);
double tolua_tonumber(lua_State* L, int narg, double def);
int tolua_toboolean(lua_State* L, int narg, int def);
void tolua_pushstring(lua_State* L, const char* value);  // null pushes nil
void tolua_pushnumber(lua_State* L, double value);
void tolua_pushboolean(lua_State* L, int value);

// Raises a script error. A message beginning "#f" names the failing argument from `err`:
// "<msg>\n     argument #<n> is '<type>'; '<expected>' expected.\n". Does not return.
void tolua_error(lua_State* L, const char* msg, tolua_Error* err);
const char* tolua_typename(lua_State* L, int lo);
}

// The glue of the native script classes' bindings. Arguments are tested and read before any
// native object exists, so a script error never jumps over a destructor; a C++ exception of the
// native side becomes the class's script error only once its catch block has ended, since a
// longjmp out of a catch block would skip the exception's cleanup.
namespace tolua {

// A native script class: its type name and the "#f" error text its bindings raise.
struct Binding {
  const char* type;
  const char* error;

  // Argument 1 must be the class table; `kinds` lists the further arguments in order:
  // 's' string (nil passes), 'n' number, 'b' boolean (must be present; nil passes).
  void checkArgs(lua_State* L, const char* kinds) const;
  // Raises the error text without an argument note. Does not return.
  int nativeFailed(lua_State* L) const;

  // Each runs `f` and gives the script its result: none, a string, or a number.
  template <class F>
  int noResult(lua_State* L, F&& f) const;
  template <class F>
  int textResult(lua_State* L, F&& f) const;
  template <class F>
  int numberResult(lua_State* L, F&& f) const;
};

// String readers; nil reads as "", a number as its text. The first keeps every byte, the second
// ends at the first NUL, as a C string would.
std::string byteStringArg(lua_State* L, int lo);
std::string cStringArg(lua_State* L, int lo);
// Out of range values are clamped (a NaN reads as 0 for the integer).
float floatArg(lua_State* L, int lo);
int intArg(lua_State* L, int lo);
bool boolArg(lua_State* L, int lo);

// Whether `f` ran without throwing.
template <class F>
bool ranNative(F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    return false;
  }
}

template <class F>
int Binding::noResult(lua_State* L, F&& f) const {
  return ranNative(f) ? 0 : nativeFailed(L);
}

template <class F>
int Binding::textResult(lua_State* L, F&& f) const {
  bool ok;
  {
    std::string text;
    ok = ranNative([&] { text = f(); });
    if (ok) lua_pushlstring(L, text.data(), text.size());
  }
  return ok ? 1 : nativeFailed(L);
}

template <class F>
int Binding::numberResult(lua_State* L, F&& f) const {
  lua_Number n = 0;
  if (!ranNative([&] { n = static_cast<lua_Number>(f()); })) return nativeFailed(L);
  lua_pushnumber(L, n);
  return 1;
}

}  // namespace tolua
