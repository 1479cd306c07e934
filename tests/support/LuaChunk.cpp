// The Lua chunk runner and its prelude.
#include "support/LuaChunk.h"

namespace testsupport {

namespace {

// Registry key of the prelude's function that hands over (and clears) the failures so far.
const char kTakeFailures[] = "testsupport.takeFailures";

// The helpers share the local `failures` list. A mismatch in eq or raises is recorded, not raised,
// so the chunk runs on and can report several; only misuse of eq raises, at the caller's line. The
// chunk's `...` is the registry key under which it stores the function that empties the list.
const char kPrelude[] = R"lua(
local failures = {}
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end
function fail(msg) failures[#failures + 1] = msg end
local fields = {got = true, want = true, what = true}
function eq(check)
  if type(check) ~= "table" then error("eq takes {got = ..., want = ..., what = ...}", 2) end
  for k in pairs(check) do
    if not fields[k] then error("eq: unknown field " .. show(k), 2) end
  end
  if check.got ~= check.want then
    fail((check.what or "value") .. ": got " .. show(check.got) .. ", want " .. show(check.want))
  end
end
function raises(what, text, f, ...)
  local ok, err = pcall(f, ...)
  if ok then
    fail(what .. ": no error")
  elseif not string.find(tostring(err), text, 1, true) then
    fail(what .. ": error " .. show(err) .. " lacks " .. show(text))
  end
end
function count(...) return select("#", ...) end
debug.getregistry()[...] = function()
  local text = table.concat(failures, "\n")
  failures = {}
  return text
end
)lua";

// The message of the error on top of the stack, popped, less the chunk's position.
std::string popError(lua_State* L) {
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  // Copied before the pop, after which Lua may collect the string. The pointer is null when the
  // error value is neither a string nor a number.
  std::string err = s ? std::string(s, len) : "(non-string error)";
  lua_pop(L, 1);
  const std::string_view prefix = "test:";
  // "test:12: boom" becomes "boom", while "test: boom" stays whole because no line number follows
  // the prefix.
  if (err.rfind(prefix, 0) == 0) {
    size_t digits = err.find_first_not_of("0123456789", prefix.size());
    if (digits != std::string::npos && digits > prefix.size() && err.compare(digits, 2, ": ") == 0)
      err.erase(0, digits + 2);
  }
  return err;
}

// The failures the prelude collected, if it is loaded.
std::string takeFailures(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kTakeFailures);
  // Without the prelude the registry field is nil, and there is nothing to report.
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return "";
  }
  lua_call(L, 0, 1);
  std::string text = lua_tostring(L, -1);
  lua_pop(L, 1);
  return text;
}

}  // namespace

std::string openLuaPrelude(lua_State* L) {
  int top = lua_gettop(L);
  std::string err;
  // The size leaves out the literal's closing zero byte.
  if (luaL_loadbuffer(L, kPrelude, sizeof kPrelude - 1, "=prelude")) {
    err = popError(L);
  } else {
    lua_pushstring(L, kTakeFailures);
    if (lua_pcall(L, 1, 0, 0)) err = popError(L);
  }
  lua_settop(L, top);
  return err;
}

std::string runLua(lua_State* L, std::string_view code, std::string* result) {
  int top = lua_gettop(L);
  std::string err;
  // A failed load skips the call; either way a single error value is on top of the stack.
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 1, 0)) {
    err = popError(L);
  } else if (result) {
    size_t len = 0;
    // lua_isstring also accepts numbers, so `return 4` gives "4"; nil, booleans and tables give an
    // empty result.
    const char* s = lua_isstring(L, -1) ? lua_tolstring(L, -1, &len) : nullptr;
    *result = s ? std::string(s, len) : std::string();
  }
  lua_settop(L, top);
  // Taken even after an error, so that both get reported and nothing carries over into the next
  // run.
  std::string failures = takeFailures(L);
  if (failures.empty()) return err;
  return err.empty() ? failures : failures + "\n" + err;
}

void LuaTest::SetUp() {
  L = luaL_newstate();
  luaL_openlibs(L);
  // A fatal failure in SetUp keeps the test body from running without the helpers.
  ASSERT_EQ(openLuaPrelude(L), "");
}

void LuaTest::TearDown() {
  lua_close(L);
}

}  // namespace testsupport
