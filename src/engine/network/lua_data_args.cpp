// Argument tests for the byte-string script functions.
#include "engine/network/lua_data_args.h"

#include <algorithm>

#include "engine/tolua.h"

namespace gs {

unsigned int toByteCount(double value) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= 4294967295.0) return 4294967295U;
  return static_cast<unsigned int>(value);
}

std::string_view checkDataArgs(lua_State* L, const char* errorText) {
  tolua_Error err;
  if (!tolua_isstring(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    tolua_error(L, errorText, &err);
  }
  size_t size = 0;
  const char* data = lua_tolstring(L, 1, &size);  // a number becomes its text; nil gives null
  if (!data) return {};
  size_t length = std::min<size_t>(toByteCount(tolua_tonumber(L, 2, 0)), size);
  return {data, length};
}

}  // namespace gs
