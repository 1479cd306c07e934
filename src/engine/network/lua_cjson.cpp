// "decode_lua_nil" layered over lua-cjson: each module table (the module's own and each one "new"
// makes) gets a decode that turns the library's null sentinel into nil while the option is on.
//
// lua-cjson is used unchanged: the wrapper strips the sentinel (a light userdata holding null)
// from what the library's decode returns. Assigning nil to an existing key while traversing is
// allowed, so members disappear and array elements leave their index empty, later ones keeping
// theirs.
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

// Removes every null sentinel from a decoded table and the tables inside it. Written in Lua so
// that the JIT compiles the traversal: through the C API each value costs several calls. Nesting
// is followed by plain calls to a moderate depth (the fast path for ordinary documents); below
// that, tables wait on a list of their own, so any depth the decoder accepts (its limit can be
// raised) is handled without growing the script stack.
// Decoded arrays hold only the keys 1..n (a null is a value until stripped) and objects only
// string keys, so a non-zero length means an array.
const char kStripNulls[] = R"lua(
local null, type, next = ...
local kCallDepth = 100

local function stripDeep(root)
  local pending, top = {root}, 1
  while top > 0 do
    local t = pending[top]  -- left in place: overwritten or dropped with the list
    top = top - 1
    local n = #t
    if n > 0 then
      for i = 1, n do
        local v = t[i]
        if v == null then
          t[i] = nil
        elseif type(v) == "table" then
          top = top + 1
          pending[top] = v
        end
      end
    else
      for k, v in next, t do
        if v == null then
          t[k] = nil
        elseif type(v) == "table" then
          top = top + 1
          pending[top] = v
        end
      end
    end
  end
end

local function strip(t, depth)
  local n = #t
  if n > 0 then
    for i = 1, n do
      local v = t[i]
      if v == null then
        t[i] = nil
      elseif type(v) == "table" then
        if depth < kCallDepth then strip(v, depth + 1) else stripDeep(v) end
      end
    end
  else
    for k, v in next, t do
      if v == null then
        t[k] = nil
      elseif type(v) == "table" then
        if depth < kCallDepth then strip(v, depth + 1) else stripDeep(v) end
      end
    end
  end
end

return function(root) strip(root, 0) end
)lua";

void pushStripNulls(lua_State* L) {
  if (luaL_loadbuffer(L, kStripNulls, sizeof(kStripNulls) - 1, "=cjson.strip_nulls") != 0) {
    lua_error(L);
  }
  lua_pushlightuserdata(L, nullptr);
  lua_getglobal(L, "type");
  lua_getglobal(L, "next");
  lua_call(L, 3, 1);
}

// Without the literal "null" in the text the decoder cannot have produced a sentinel.
bool mayHoldNull(const char* text, size_t len) {
  return !text || memmem(text, len, "null", 4) != nullptr;
}

// decode(text); upvalues: the library's decode, the CjsonExtraConfig, the strip function.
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
    lua_pushvalue(L, lua_upvalueindex(3));
    lua_pushvalue(L, -2);
    lua_call(L, 1, 0);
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

void extendModule(lua_State* L, int module, int strip);

// new(); upvalues: the library's new, the strip function. The instance gets its own setting, on.
int json_new(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_call(L, 0, 1);
  extendModule(L, lua_gettop(L), lua_upvalueindex(2));
  return 1;
}

void extendModule(lua_State* L, int module, int strip) {
  auto* cfg = static_cast<CjsonExtraConfig*>(lua_newuserdata(L, sizeof(CjsonExtraConfig)));
  cfg->decode_lua_nil = 1;

  lua_getfield(L, module, "decode");
  lua_pushvalue(L, -2);
  lua_pushvalue(L, strip);
  lua_pushcclosure(L, json_decode, 3);
  lua_setfield(L, module, "decode");

  lua_pushcclosure(L, json_cfg_decode_lua_nil, 1);  // takes the userdata
  lua_setfield(L, module, "decode_lua_nil");

  lua_getfield(L, module, "new");
  lua_pushvalue(L, strip);
  lua_pushcclosure(L, json_new, 2);
  lua_setfield(L, module, "new");
}

}  // namespace

int luaopen_lua_cjson(lua_State* L) {
  lua_settop(L, 1);
  lua_pushcfunction(L, luaopen_cjson);
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  int module = lua_gettop(L);
  pushStripNulls(L);
  extendModule(L, module, module + 1);
  lua_settop(L, module);
  return 1;
}
