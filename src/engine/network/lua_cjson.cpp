// "decode_lua_nil" layered over lua-cjson: each module table (the module's own and each one "new"
// makes) gets a decode that turns the library's null sentinel into nil while the option is on.
//
// lua-cjson is used unchanged: the wrapper strips the sentinel (a light userdata holding null)
// from what the library's decode returns. Assigning nil to a key during lua_next is allowed, so
// members disappear and array elements leave their index empty, later ones keeping theirs.
#include "engine/network/lua_cjson.h"

#include <cstring>

extern "C" int luaopen_cjson(lua_State* L);

namespace {

// Per-module state, kept in a userdata upvalue shared by that module's closures.
struct CjsonExtraConfig {
  int decode_lua_nil;  // non-zero: a JSON null decodes to nil
};

bool isNullSentinel(lua_State* L, int idx) {
  return lua_type(L, idx) == LUA_TLIGHTUSERDATA && lua_touserdata(L, idx) == nullptr;
}

// Removes every null sentinel from the table on top of the stack and from the tables inside it.
void stripNulls(lua_State* L) {
  luaL_checkstack(L, 3, "JSON nested too deep");
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    int type = lua_type(L, -1);
    if (type == LUA_TTABLE) {
      stripNulls(L);
    } else if (type == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == nullptr) {
      lua_pop(L, 1);
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, -4);
      continue;
    }
    lua_pop(L, 1);
  }
}

// Without the literal "null" in the text the decoder cannot have produced a sentinel.
bool mayHoldNull(const char* text, size_t len) {
  return !text || memmem(text, len, "null", 4) != nullptr;
}

// decode(text); upvalues: the library's decode, the CjsonExtraConfig.
int json_decode(lua_State* L) {
  luaL_argcheck(L, lua_gettop(L) == 1, 1, "expected 1 argument");
  auto* cfg = static_cast<CjsonExtraConfig*>(lua_touserdata(L, lua_upvalueindex(2)));
  size_t len = 0;
  const char* text = lua_tolstring(L, 1, &len);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  if (!cfg->decode_lua_nil || !mayHoldNull(text, len)) return 1;
  if (isNullSentinel(L, -1)) {
    lua_pushnil(L);
  } else if (lua_istable(L, -1)) {
    stripNulls(L);
  }
  return 1;
}

// decode_lua_nil([setting]): true/false or "on"/"off" set it, nil leaves it; returns the setting.
int json_cfg_decode_lua_nil(lua_State* L) {
  static const char* const kOptions[] = {"off", "on", nullptr};
  auto* cfg = static_cast<CjsonExtraConfig*>(lua_touserdata(L, lua_upvalueindex(1)));
  luaL_argcheck(L, lua_gettop(L) <= 1, 2, "found too many arguments");
  if (lua_isboolean(L, 1)) {
    cfg->decode_lua_nil = lua_toboolean(L, 1);
  } else if (!lua_isnoneornil(L, 1)) {
    cfg->decode_lua_nil = luaL_checkoption(L, 1, nullptr, kOptions);
  }
  lua_pushboolean(L, cfg->decode_lua_nil);
  return 1;
}

void extendModule(lua_State* L, int module);

// new(); upvalue: the library's new. The instance gets its own setting, on.
int json_new(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_call(L, 0, 1);
  extendModule(L, lua_gettop(L));
  return 1;
}

void extendModule(lua_State* L, int module) {
  auto* cfg = static_cast<CjsonExtraConfig*>(lua_newuserdata(L, sizeof(CjsonExtraConfig)));
  cfg->decode_lua_nil = 1;

  lua_getfield(L, module, "decode");
  lua_pushvalue(L, -2);
  lua_pushcclosure(L, json_decode, 2);
  lua_setfield(L, module, "decode");

  lua_pushcclosure(L, json_cfg_decode_lua_nil, 1);  // takes the userdata
  lua_setfield(L, module, "decode_lua_nil");

  lua_getfield(L, module, "new");
  lua_pushcclosure(L, json_new, 1);
  lua_setfield(L, module, "new");
}

}  // namespace

int luaopen_lua_cjson(lua_State* L) {
  lua_settop(L, 1);
  lua_pushcfunction(L, luaopen_cjson);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  extendModule(L, lua_gettop(L));
  return 1;
}
