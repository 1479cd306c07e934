// The tolua-style layer: class tables, argument tests and the "#f" error text.
#include <gtest/gtest.h>

#include "engine/tolua.h"

namespace {

// Registers a small class with the tolua layer in a fresh Lua state and checks what its binding
// returns or raises when scripts call it. The binding tests its arguments in order, from the class
// table in slot 1 to the absent third argument, and the first test that fails fills the error
// record behind the message. The fixture's run() turns each chunk into one string, so results and
// errors share one table of cases.
int takesString(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertable(L, 1, "Demo", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    tolua_error(L, "#ferror in function 'Demo'.", &err);
    return 0;
  }
  const char* s = tolua_tostring(L, 2, nullptr);
  tolua_pushstring(L, s ? s : "<nil>");
  return 1;
}

class ToluaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "Demo");
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Demo", "Demo", "cc.Ref", nullptr);
    tolua_beginmodule(L, "Demo");
    tolua_function(L, "f", takesString);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // The base method goes straight into the metatable of cc.Ref, so Demo:baseMethod() answers
    // only if lookup on the Demo table falls through to its registered base.
    luaL_getmetatable(L, "cc.Ref");
    lua_pushcfunction(L, [](lua_State* L) {
      lua_pushstring(L, "base");
      return 1;
    });
    lua_setfield(L, -2, "baseMethod");
    lua_pop(L, 1);
  }
  void TearDown() override { lua_close(L); }
  std::string run(const char* code) {
    if (luaL_dostring(L, code)) {
      std::string e = lua_tostring(L, -1);
      lua_pop(L, 1);
      // The prefix keeps a raised message apart from a chunk that returns the same text.
      return "ERR:" + e;
    }
    std::string r = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, 0);
    return r;
  }
  lua_State* L = nullptr;
};

TEST_F(ToluaTest, ArgumentTestsAndErrorText) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"return Demo:f('x')", "x"},
      {"return Demo:f(12)", "12"},  // numbers pass as their text
      {"return Demo:f(nil)", "<nil>"},
      {"return Demo.f('x')",
       "ERR:error in function 'Demo'.\n     argument #1 is 'string'; 'Demo' expected.\n"},
      {"return Demo:f({})",
       "ERR:error in function 'Demo'.\n     argument #2 is 'table'; 'string' expected.\n"},
      {"return Demo:f()",
       "ERR:error in function 'Demo'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
      {"return Demo:f('a', 'b')",
       "ERR:error in function 'Demo'.\n     argument #3 is 'string'; '[no object]' expected.\n"},
      {"return Demo:baseMethod()", "base"},  // derived from cc.Ref
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

}  // namespace
