// A real LuaJIT state per test, with a tiny Lua-side checker for table-driven cases.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace hashtest {

// Lua helpers every chunk can use; failures are collected and raised together by done().
inline constexpr const char kPrelude[] = R"lua(
local failures = {}
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end
function fail(msg) failures[#failures + 1] = msg end
function eq(name, got, want)
  if got ~= want then fail(name .. ": got " .. show(got) .. ", want " .. show(want)) end
end
function raises(name, text, f, ...)
  local ok, err = pcall(f, ...)
  if ok then
    fail(name .. ": no error")
  elseif not string.find(tostring(err), text, 1, true) then
    fail(name .. ": error " .. show(err) .. " lacks " .. show(text))
  end
end
function count(...) return select("#", ...) end
function done()
  if #failures > 0 then
    local msg = table.concat(failures, "\n")
    failures = {}
    error(msg, 0)
  end
end
)lua";

// Runs a chunk on `L`; "" on success, else the error text.
inline std::string runLua(lua_State* L, const std::string& code) {
  std::string result;
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 0, 0)) {
    const char* msg = lua_tostring(L, -1);
    result = msg ? msg : "(non-string error)";
    lua_pop(L, 1);
  }
  return result;
}

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(run(kPrelude), "");
  }
  void TearDown() override { lua_close(L); }

  std::string run(const std::string& code) { return runLua(L, code); }
  // Runs the cases of a chunk (written with the prelude's eq/raises) and reports every failure.
  void check(const std::string& code) { EXPECT_EQ(run(code + "\ndone()"), ""); }

  lua_State* L = nullptr;
};

}  // namespace hashtest
