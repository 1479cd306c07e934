// The one way tests run Lua chunks: a prelude of checks every chunk can use, and a runner that
// reports a chunk's error and every failed check together.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <string_view>

namespace testsupport {

// Loads the prelude into `L`: "" on success, else the error text. Its globals:
//   eq{got = G, want = W, what = TEXT}  a failure when G ~= W (`what` names the check; the fields
//                                       are named, so a swapped pair cannot pass unseen)
//   raises(what, text, f, ...)         a failure unless f(...) raises an error containing text
//   fail(message)                      a failure
//   count(...)                         the number of its arguments
std::string openLuaPrelude(lua_State* L);

// Runs `code` as the chunk "test" on `L` and leaves the stack as it was. "" when it ran and no
// check of the prelude failed; else the chunk's error, less the chunk's own position ("test:N: "),
// and the failures, one per line. `result`, when given, receives the chunk's first result when it
// is a string or a number ("" otherwise).
std::string runLua(lua_State* L, std::string_view code, std::string* result = nullptr);

// A fresh LuaJIT state per test with the standard libraries and the prelude.
class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string run(const std::string& code) { return runLua(L, code); }
  void check(const std::string& code) { EXPECT_EQ(run(code), ""); }

  lua_State* L = nullptr;
};

}  // namespace testsupport
