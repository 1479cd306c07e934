// The codec benchmarks' message type: a dozen fields of integers, booleans, strings, an integer
// array and an array of small structs; its bundle, a script maker of its messages, and a script
// state set up with both.
#pragma once

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "schema/BundleBuilder.h"

namespace schemabench {

inline std::string playerBundle() {
  using schematest::TypeSpec;
  TypeSpec item{"Item", {{"id", 0, 0}, {"count", 1, 0}, {"name", 2, 2}}};
  TypeSpec msg{"Player",
               {{"id", 0, 0},
                {"uid", 1, 0},
                {"level", 2, 0},
                {"gold", 3, 0},
                {"exp", 4, 0},
                {"vip", 5, 1},
                {"online", 6, 1},
                {"name", 7, 2},
                {"guild", 8, 2},
                {"sign", 9, 2},
                {"friends", 10, 0, -1, true},
                {"items", 11, -1, 0, true}}};
  return schematest::buildBundle({item, msg});
}

// Defines makeMsg(id): a representative message, 6 friends and 8 items.
constexpr const char kMakePlayer[] = R"lua(
function makeMsg(id)
  local items = {}
  for i = 1, 8 do items[i] = {id = 1000 + i, count = i * 3, name = "item" .. i} end
  return {
    id = id, uid = 12345678, level = 57, gold = 98765, exp = 4000000, vip = true, online = false,
    name = "Brave Knight", guild = "Order of the Lamp", sign = "See you on the battlefield",
    friends = {101, 202, 303, 404, 505, 606}, items = items,
  }
end
)lua";

// Gives L the bundle as BUNDLE and makeMsg, then runs `setup`; a script error ends the program.
inline void setUpPlayers(lua_State* L, const char* setup) {
  std::string bundle = playerBundle();
  lua_pushlstring(L, bundle.data(), bundle.size());
  lua_setglobal(L, "BUNDLE");
  if (luaL_dostring(L, kMakePlayer) != 0 || luaL_dostring(L, setup) != 0) {
    std::fprintf(stderr, "bench setup: %s\n", lua_tostring(L, -1));
    std::exit(1);
  }
}

}  // namespace schemabench
