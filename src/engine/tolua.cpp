// tolua-style registration and argument tests over the plain Lua 5.1 API.
#include "engine/tolua.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Registry key of the table mapping class tables back to their type names.
const char kTypeNames[] = "tolua_typenames";

// Leaves exactly one value on the stack, the map, and creates it on first use. The extra copy is
// pushed because lua_setfield pops what it stores.
void pushTypeNames(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kTypeNames);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kTypeNames);
}

// An explicit nil counts as present. With two arguments on the stack, index 3 is absent and so is
// -3.
bool absent(lua_State* L, int lo) {
  return lua_gettop(L) < std::abs(lo);
}

// Returns 0 so a test can end with `return fail(...)`. Only the pointer `type` is stored, so the
// string must outlive `err`.
int fail(tolua_Error* err, int lo, const char* type) {
  if (err) {
    err->index = lo;
    err->array = 0;
    err->type = type;
  }
  return 0;
}

}  // namespace

extern "C" {

void tolua_open(lua_State* L) {
  int top = lua_gettop(L);
  pushTypeNames(L);
  lua_settop(L, top);
}

void tolua_usertype(lua_State* L, const char* type) {
  // For a name already registered this yields 0 and pushes the existing table, so repeated calls
  // change nothing and just pop it.
  if (luaL_newmetatable(L, type)) {
    pushTypeNames(L);
    // The key is the class table itself and the value its name, which lets tolua_typename go from
    // an argument back to a name.
    lua_pushvalue(L, -2);
    lua_pushstring(L, type);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    // Methods not found on the class table are looked up through its metatable (the base class).
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
}

void tolua_module(lua_State* L, const char* name, int) {
  if (!name) return;
  lua_getfield(L, -1, name);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);
  }
  lua_pop(L, 1);
}

// Pushes one value that stays on the stack as the current module, so each call needs a matching
// tolua_endmodule.
void tolua_beginmodule(lua_State* L, const char* name) {
  if (name) {
    lua_getfield(L, -1, name);
  } else {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  }
}

void tolua_endmodule(lua_State* L) {
  lua_pop(L, 1);
}

void tolua_cclass(lua_State* L, const char* lname, const char* name, const char* base,
                  lua_CFunction) {
  tolua_usertype(L, name);
  luaL_getmetatable(L, name);
  if (base && *base) {
    // Registering the base here lets a derived class come first; a later tolua_cclass for the base
    // reuses the same table.
    tolua_usertype(L, base);
    luaL_getmetatable(L, base);
    lua_setmetatable(L, -2);
  }
  lua_setfield(L, -2, lname);
}

void tolua_function(lua_State* L, const char* name, lua_CFunction func) {
  lua_pushcfunction(L, func);
  lua_setfield(L, -2, name);
}

// The match is by identity, so a derived class's table does not pass for its base. An unregistered
// `type` pushes nil, which equals no table.
int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
  if (def && absent(L, lo)) return 1;
  if (lua_istable(L, lo)) {
    luaL_getmetatable(L, type);
    // The pushed class table shifts relative indices by one: the argument at -1 is now at -2.
    bool same = lua_rawequal(L, lo < 0 ? lo - 1 : lo, -1);
    lua_pop(L, 1);
    if (same) return 1;
  }
  return fail(err, lo, type);
}

int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err) {
  if (def && absent(L, lo)) return 1;
  // lua_isstring also accepts numbers. A missing argument is neither nil nor a string to Lua, so
  // with `def` 0 it fails.
  if (lua_isnil(L, lo) || lua_isstring(L, lo)) return 1;
  return fail(err, lo, "string");
}

int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err) {
  if (def && absent(L, lo)) return 1;
  // Strings that convert to a number, such as "12", pass as well; nil does not.
  if (lua_isnumber(L, lo)) return 1;
  return fail(err, lo, "number");
}

int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err) {
  if (def && absent(L, lo)) return 1;
  if (lua_isnil(L, lo) || lua_isboolean(L, lo)) return 1;
  return fail(err, lo, "boolean");
}

int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err) {
  if (def && absent(L, lo)) return 1;
  if (lua_istable(L, lo)) return 1;
  return fail(err, lo, "table");
}

int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err) {
  if (absent(L, lo)) return 1;
  return fail(err, lo, "[no object]");
}

// For a number, lua_tostring converts the stack slot itself to a string. The pointer is good only
// while that value stays reachable in Lua.
const char* tolua_tostring(lua_State* L, int narg, const char* def) {
  return absent(L, narg) ? def : lua_tostring(L, narg);
}

double tolua_tonumber(lua_State* L, int narg, double def) {
  return absent(L, narg) ? def : lua_tonumber(L, narg);
}

int tolua_toboolean(lua_State* L, int narg, int def) {
  // Lua truth applies: only nil and false give 0, so the number 0 and "" give 1.
  return absent(L, narg) ? def : lua_toboolean(L, narg);
}

void tolua_pushstring(lua_State* L, const char* value) {
  if (value) {
    lua_pushstring(L, value);
  } else {
    lua_pushnil(L);
  }
}

void tolua_pushnumber(lua_State* L, double value) {
  lua_pushnumber(L, value);
}
void tolua_pushboolean(lua_State* L, int value) {
  lua_pushboolean(L, value);
}

// For a registered class table one extra string is left on the stack; in the other cases the stack
// is unchanged.
const char* tolua_typename(lua_State* L, int lo) {
  if (absent(L, lo) || lua_type(L, lo) == LUA_TNONE) return "[no object]";
  if (lua_istable(L, lo)) {
    int idx = lua_gettop(L);
    // Copied before the map is pushed, while a relative `lo` still points at the argument.
    lua_pushvalue(L, lo);
    pushTypeNames(L);
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_isstring(L, -1)) {
      // The text stays on the stack, which keeps it alive until the caller raises with it.
      lua_pushfstring(L, "class %s", lua_tostring(L, -1));
      // With idx 1, the copy is at 2, the map at 3, the name at 4 and the new text at 5; the text
      // moves to 2 and the rest is dropped.
      lua_replace(L, idx + 1);
      lua_settop(L, idx + 1);
      return lua_tostring(L, -1);
    }
    lua_settop(L, idx);
  }
  return lua_typename(L, lua_type(L, lo));
}

void tolua_error(lua_State* L, const char* msg, tolua_Error* err) {
  if (msg[0] == '#' && msg[1] == 'f' && err) {
    const char* provided = tolua_typename(L, err->index);
    const char* expected = err->type ? err->type : "?";
    luaL_error(L, "%s\n     argument #%d is '%s'; '%s' expected.\n", msg + 2, err->index, provided,
               expected);
  }
  // Also reached for "#f" messages with a null `err`; the two-character prefix is still cut.
  // Passing the text through "%s" keeps percent signs in it from being read as formats.
  luaL_error(L, "%s", msg[0] == '#' ? msg + 2 : msg);
}

}  // extern "C"

void tolua_static_class(lua_State* L, const char* name, const char* base,
                        const luaL_Reg* functions) {
  tolua_usertype(L, name);
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  tolua_cclass(L, name, name, base, nullptr);
  // Pushes the class table just stored in the globals, so the functions land on it. The two
  // tolua_endmodule calls then pop it and the globals.
  tolua_beginmodule(L, name);
  for (const luaL_Reg* f = functions; f->name; ++f) tolua_function(L, f->name, f->func);
  tolua_endmodule(L);
  tolua_endmodule(L);
}

namespace tolua {

// Stops at the first mismatch, so `err` describes that argument. For "sn", argument 2 must fit a
// string and argument 3 a number; arguments beyond `kinds` are not looked at.
void Binding::checkArgs(lua_State* L, const char* kinds) const {
  tolua_Error err{};
  bool ok = tolua_isusertable(L, 1, type, 0, &err) != 0;
  for (int i = 0; ok && kinds[i]; ++i) {
    int lo = i + 2;
    switch (kinds[i]) {
      case 's':
        ok = tolua_isstring(L, lo, 0, &err) != 0;
        break;
      case 'n':
        ok = tolua_isnumber(L, lo, 0, &err) != 0;
        break;
      default:
        ok = tolua_isboolean(L, lo, 0, &err) != 0;
        break;
    }
  }
  if (!ok) tolua_error(L, error, &err);
}

int Binding::nativeFailed(lua_State* L) const {
  // The null `err` selects the plain message. The return after it only satisfies the signature.
  tolua_error(L, error, nullptr);
  return 0;
}

std::string byteStringArg(lua_State* L, int lo) {
  size_t len = 0;
  // The length from Lua counts embedded NULs: "a\0b" gives three bytes here and one in cStringArg.
  const char* s = lua_isstring(L, lo) ? lua_tolstring(L, lo, &len) : nullptr;
  return s ? std::string(s, len) : std::string();
}

std::string cStringArg(lua_State* L, int lo) {
  const char* s = tolua_tostring(L, lo, nullptr);
  return s ? std::string(s) : std::string();
}

// Out-of-range conversions are undefined behaviour in C++, so clamp first.
float floatArg(lua_State* L, int lo) {
  double d = tolua_tonumber(L, lo, 0);
  // 1e39 becomes FLT_MAX, while infinities and NaN pass through unchanged.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) d = d > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(d);
}

int intArg(lua_State* L, int lo) {
  // Fractions are cut toward zero, so -2.7 gives -2.
  double d = std::trunc(tolua_tonumber(L, lo, 0));
  // Must precede the range checks: every comparison with NaN is false, so it would otherwise reach
  // the cast.
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(d);
}

bool boolArg(lua_State* L, int lo) {
  return tolua_toboolean(L, lo, 0) != 0;
}

}  // namespace tolua
