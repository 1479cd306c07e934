// The tolua-style layer: class tables, argument tests and the "#f" error text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/tolua.h"
#include "support/LuaChunk.h"

namespace {

// Two native functions are bound to a Lua class "Demo" and called from short chunks: f tests its
// arguments with the tolua_is calls directly, g does it through a tolua::Binding. In a colon call
// the class table is argument 1, so the script's own arguments start at 2. The fixture registers
// both functions, and its run() folds result and error into one string, which lets a single table
// of cases cover both outcomes.
int takesString(lua_State* L) {
  tolua_Error err;
  // The tests stop at the first failure, so err describes the leftmost bad argument: Demo.f('x')
  // is reported for argument 1, where the class should be.
  if (!tolua_isusertable(L, 1, "Demo", 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    // This call raises and does not come back. The "#f" in front is taken off and asks for the
    // argument note built from err.
    tolua_error(L, "#ferror in function 'Demo'.", &err);
    return 0;
  }
  // nil passes the string test and arrives here as a null pointer.
  const char* s = tolua_tostring(L, 2, nullptr);
  tolua_pushstring(L, s ? s : "<nil>");
  return 1;
}

const tolua::Binding kDemo{"Demo", "#ferror in function 'Demo'."};

// g(text, number): its text (with or without what follows a NUL) and its number, or a throw.
int glue(lua_State* L) {
  // One letter for each argument after the class: a string at 2, a number at 3. A mismatch raises
  // before the lambda runs.
  kDemo.checkArgs(L, "sn");
  return kDemo.textResult(L, [&] {
    // Out-of-range numbers are clamped and NaN becomes 0, so 1e300 gives 2147483647.
    int n = tolua::intArg(L, 3);
    if (n < 0) throw std::runtime_error("native failure");
    // Zero picks the form that ends at the first NUL: 'a\0b' gives "a" with 0 and all three bytes
    // with 1.
    std::string text = n == 0 ? tolua::cStringArg(L, 2) : tolua::byteStringArg(L, 2);
    return text + "|" + std::to_string(n);
  });
}

class toluaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_usertype(L, "Demo");
    // A null name opens the global table. Every beginmodule needs its own endmodule, and the class
    // must exist before its module is opened.
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "Demo", "Demo", "cc.Ref", nullptr);
    tolua_beginmodule(L, "Demo");
    tolua_function(L, "f", takesString);
    tolua_function(L, "g", glue);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Added to the base type alone, so Demo:baseMethod() works only through inheritance.
    luaL_getmetatable(L, "cc.Ref");
    lua_pushcfunction(L, [](lua_State* L) {
      lua_pushstring(L, "base");
      return 1;
    });
    lua_setfield(L, -2, "baseMethod");
    lua_pop(L, 1);
  }
  void TearDown() override { lua_close(L); }
  // The chunk's result, or "ERR:" and its error.
  std::string run(const char* code) {
    std::string result;
    std::string err = testsupport::runLua(L, code, &result);
    // The prefix keeps an error apart from a result with the same text.
    return err.empty() ? result : "ERR:" + err;
  }
  lua_State* L = nullptr;
};

TEST_F(toluaTest, ArgumentTestsAndErrorText) {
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

// Raw literals hand \0 to Lua as an escape; in a plain literal it would end the C string. The
// outer parentheses drop gsub's second result, the count.
TEST_F(toluaTest, BindingGlue) {
  struct Case {
    const char* code;
    std::string expected;
  } cases[] = {
      {"return Demo:g(nil, 1)", "|1"},
      {"return Demo:g(12, 1)", "12|1"},
      {R"(return (Demo:g('a\0b', 1):gsub('%z', '<NUL>')))", "a<NUL>b|1"},
      {R"(return Demo:g('a\0b', 0))", "a|0"},
      {"return Demo:g('x', 1e300)", "x|2147483647"},
      {"return Demo:g('x', 0/0)", "x|0"},
      {"return Demo:g('x', 'y')",
       "ERR:error in function 'Demo'.\n     argument #3 is 'string'; 'number' expected.\n"},
      // A native exception becomes the class's error, without the argument note.
      {"return Demo:g('x', -1)", "ERR:error in function 'Demo'."},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

}  // namespace
