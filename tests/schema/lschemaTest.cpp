// The script module "schema.core" through a real LuaJIT state: tables in, strings out, errors.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "schema/BundleBuilder.h"
#include "schema/lschema.h"
#include "support/LuaChunk.h"

using namespace schematest;

namespace {

constexpr const char kPrelude[] = R"lua(
core = require "schema.core"
function hex(s) return (s:gsub("%X", ""):gsub("..", function(h) return string.char(tonumber(h, 16)) end)) end
function tohex(s) return (s:gsub(".", function(c) return string.format("%02X", c:byte()) end)) end
function same(a, b, path)
  path = path or "msg"
  if type(a) ~= "table" or type(b) ~= "table" then
    if a ~= b then error(path .. ": " .. tostring(a) .. " ~= " .. tostring(b), 0) end
    return
  end
  for k, v in pairs(a) do same(v, b[k], path .. "." .. tostring(k)) end
  for k, v in pairs(b) do
    if a[k] == nil then error(path .. "." .. tostring(k) .. " missing", 0) end
  end
end
-- Errors carry the runtime's position of the calling line; the text after it is the module's.
function msg(err) return (tostring(err):gsub('^test:%d+: ', "")) end
S = core.newproto(BUNDLE)
All = core.querytype(S, "All")
Item = core.querytype(S, "Item")
)lua";

class lschemaTest : public testsupport::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    ASSERT_EQ(luaopen_schema_core(L), 1);
    ASSERT_EQ(lua_gettop(L), 1);
    ASSERT_TRUE(lua_istable(L, 1));
    lua_pop(L, 1);
    std::string bundle = everyKindBundle();
    lua_pushlstring(L, bundle.data(), bundle.size());
    lua_setglobal(L, "BUNDLE");
    ASSERT_EQ(run(kPrelude), "");
  }
  void TearDown() override {
    EXPECT_EQ(run("core.deleteproto(S)"), "");
    LuaTest::TearDown();
  }
};

TEST_F(lschemaTest, RegistersTheModuleUnderItsName) {
  EXPECT_EQ(run(R"lua(
    assert(package.loaded["schema.core"] == core and schema.core == core)
    for _, name in ipairs{"newproto", "deleteproto", "dumpproto", "querytype", "decode", "protocol",
                          "loadproto", "saveproto", "encode", "pack", "unpack"} do
      assert(type(core[name]) == "function", name)
    end
    assert(type(S) == "userdata" and type(All) == "userdata")
    core.dumpproto(S)
  )lua"),
            "");
}

TEST_F(lschemaTest, ErrorTexts) {
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"core.deleteproto()", "bad argument #1 to 'deleteproto' (Need a schema object)"},
      {"core.dumpproto(All)", "bad argument #1 to 'dumpproto' (Need a schema object)"},
      {"core.querytype(1, 'All')", "bad argument #1 to 'querytype' (Need a schema object)"},
      {"core.protocol(nil, 1)", "bad argument #1 to 'protocol' (Need a schema object)"},
      {"core.querytype(S, 'Nope')", "type Nope not found"},
      {"core.encode(S, {})", "bad argument #1 to 'encode' (Need a schema_type object)"},
      {"core.encode(All, 1)", "bad argument #2 to 'encode' (table expected, got number)"},
      {"core.encode(All, {i = {}})", ".i[0] is not an integer (Is a table)"},
      {"core.encode(All, {i = 'x'})", ".i[0] is not an integer (Is a string)"},
      {"core.encode(All, {b = 1})", ".b[0] is not a boolean (Is a number)"},
      {"core.encode(All, {s = true})", ".s[0] is not a string (Is a boolean)"},
      {"core.encode(All, {n = 'abc'})", ".n[0] is not a lua_number (Is a string)"},
      {"core.encode(All, {item = 5})", ".item[0] is not a table (Is a number)"},
      {"core.encode(All, {ia = 'x'})", ".*ia(1) should be a table (Is a string)"},
      {"core.encode(All, {ia = {1, 'x'}})", ".ia[2] is not an integer (Is a string)"},
      {"core.encode(All, {items = {{id = {}}}})", ".id[0] is not an integer (Is a table)"},
      {"core.decode(nil, '')", "bad argument #1 to 'decode' (Need a schema_type object)"},
      {"core.decode(All, 1)", "bad argument #2 to 'decode' (Need a string or userdata)"},
      {"core.decode(All, '\\1')", "decode error"},
      {"core.decode(All, hex'0200 0300 0200')", "decode error"},
      {"core.pack(1)", "bad argument #1 to 'pack' (Need a string or userdata)"},
      {"core.pack()", "bad argument #1 to 'pack' (Need a string or userdata)"},
      {"core.unpack({})", "bad argument #1 to 'unpack' (Need a string or userdata)"},
      {"core.unpack(hex'FF00 01020304')", "Invalid unpack stream"},
      {"core.unpack(hex'0341')", "Invalid unpack stream"},
      {"core.saveproto(BUNDLE, 16)", "Invalid global slot index 16"},
      {"core.saveproto(BUNDLE, -1)", "Invalid global slot index -1"},
      {"core.loadproto(3)", "nil schema at index 3"},
      {"core.loadproto(99)", "Invalid global slot index 99"},
      {"core.newproto()", "bad argument #1 to 'newproto' (string expected, got no value)"},
      {"core.newproto(newproxy(), 'x')",
       "bad argument #2 to 'newproto' (number expected, got string)"},
      {"core.encode(All, {s = string.rep('x', 9000000)})", "object is too large (>16777216)"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
}

TEST_F(lschemaTest, EmptyAndDefaultValues) {
  EXPECT_EQ(run(R"lua(
    eq{got = core.encode(All, {}), want = "\0\0"}
    eq{got = core.encode(Item, {}), want = "\0\0"}
    eq{got = core.encode(All, {s = ""}), want = "\0\0"}
    local t, n = core.decode(All, "\0\0")
    eq{got = n, want = 2}
    eq{got = t.s, want = ""}
    eq{got = t.i, want = nil} eq{got = t.b, want = nil} eq{got = t.n, want = nil}
    eq{got = t.item, want = nil} eq{got = t.self, want = nil}
    for _, k in ipairs{"ia", "ba", "sa", "na", "items", "byid"} do
      assert(type(t[k]) == "table" and next(t[k]) == nil, k)
    end
    local sa = core.decode(All, core.encode(All, {sa = {"a", "", "b"}})).sa
    eq{got = #sa, want = 1} eq{got = sa[1], want = "a"}
  )lua"),
            "");
}

TEST_F(lschemaTest, ScalarForms) {
  EXPECT_EQ(run(R"lua(
    eq{got = tohex(core.encode(All, {i = 2147483648})), want = "01000000080000000000008000000000"}
    eq{got = tohex(core.encode(All, {i = -2147483648})), want = "010000000400000000000080"}
    eq{got = tohex(core.encode(All, {i = "12"})), want = "01001A00"}
    eq{got = tohex(core.encode(All, {i = 12.75})), want = "01001A00"}
    eq{got = tohex(core.encode(All, {b = true})), want = "020001000400"}
    eq{got = tohex(core.encode(All, {s = 42})), want = "020003000000020000003432"}
    local m = core.encode(All, {n = 1.5})
    eq{got = tohex(m), want = "02000500000003000000312E35"}
    eq{got = core.decode(All, m).n, want = 1.5}
    -- text that is not a number decodes as 0
    eq{got = core.decode(All, hex"0200 0500 0000 03000000" .. "abc").n, want = 0}
    eq{got = core.decode(All, core.encode(All, {n = "0x10"})).n, want = 16}
    local t = core.decode(All, core.encode(All, {i = -5, b = false}))
    eq{got = t.i, want = -5} eq{got = t.b, want = false}
    eq{got = core.decode(All, core.encode(All, {i = 2^40})).i, want = 2^40}
  )lua"),
            "");
}

TEST_F(lschemaTest, RoundTripOfNestedStructsArraysAndMaps) {
  EXPECT_EQ(run(R"lua(
    local msg = {
      i = 7, b = true, s = "hello", n = 2.25,
      item = {id = 1, name = "one", score = 0.5},
      ia = {1, -2, 3000000000, 0}, ba = {true, false, true}, sa = {"x", "yy"}, na = {1, 2.5},
      items = {{id = 1, name = "a"}, {id = 2, name = "b", score = 3}},
      byid = {[10] = {id = 10, name = "ten"}, [20] = {id = 20, name = "twenty"}},
      self = {i = 1, self = {s = "deep"}},
    }
    local bytes = core.encode(All, msg)
    local packed = core.pack(bytes)
    assert(#packed < #bytes)
    local unpacked = core.unpack(packed)
    eq{got = #unpacked % 8, want = 0}
    eq{got = unpacked:sub(1, #bytes), want = bytes}
    local t, used = core.decode(All, unpacked)
    eq{got = used, want = #bytes}
    -- defaults the module adds: absent strings and arrays
    msg.items[1].score = nil
    for _, it in ipairs(msg.items) do it.name = it.name or "" end
    msg.self.s = "" msg.self.self.i = nil
    for _, k in ipairs{"ia", "ba", "sa", "na", "items", "byid"} do
      msg.self[k] = {} msg.self.self[k] = {}
    end
    same(t, msg)
  )lua"),
            "");
}

TEST_F(lschemaTest, MapArrays) {
  EXPECT_EQ(run(R"lua(
    local m = core.encode(All, {byid = {{id = 1, name = "x"}, {id = 1, name = "y"}, {id = 2}}})
    local t = core.decode(All, m)
    eq{got = t.byid[1].name, want = "y"} eq{got = t.byid[2].name, want = ""}
    local n = 0 for _ in pairs(t.byid) do n = n + 1 end
    eq{got = n, want = 2}
  )lua"),
            "");
  EXPECT_EQ(run("core.decode(All, core.encode(All, {byid = {{name = 'nokey'}}}))"),
            "Can't find main index (tag=0) in [byid]");
}

TEST_F(lschemaTest, NestingLimit) {
  EXPECT_EQ(run(R"lua(
    local function chain(levels)
      local top = {i = 0}
      local t = top
      for d = 1, levels do t.self = {i = d}; t = t.self end
      return top
    end
    local m = core.encode(All, chain(63))
    local t = core.decode(All, m)
    for d = 1, 63 do t = t.self end
    eq{got = t.i, want = 63}
    local ok, err = pcall(core.encode, All, chain(64))
    eq{got = msg(err), want = "The table is too deep"}
    -- the decoder has the same limit: nest 64 by hand
    local inner = core.encode(Item, {})
    for d = 1, 64 do inner = hex"0200 1700 0000" .. string.char(#inner % 256, math.floor(#inner / 256), 0, 0) .. inner end
    ok, err = pcall(core.decode, All, inner)
    eq{got = msg(err), want = "The table is too deep"}
    -- and the buffer still works afterwards
    eq{got = core.encode(All, {i = 1}), want = hex"0100 0400"}
  )lua"),
            "");
}

TEST_F(lschemaTest, DecodeIntoAGivenTable) {
  EXPECT_EQ(run(R"lua(
    local into = {keep = 1, i = 99}
    local m = core.encode(All, {s = "x"}) .. "trailing"
    local t, n = core.decode(All, m, into)
    assert(t == into)
    eq{got = n, want = #m - 8} eq{got = t.keep, want = 1} eq{got = t.i, want = 99}
    eq{got = t.s, want = "x"}
  )lua"),
            "");
}

TEST_F(lschemaTest, Protocols) {
  EXPECT_EQ(run(R"lua(
    local name, req, resp = core.protocol(S, 1)
    eq{got = name, want = "get"} eq{got = req, want = All} eq{got = resp, want = Item}
    local tag, req2, resp2 = core.protocol(S, "push")
    eq{got = tag, want = 5} eq{got = req2, want = nil} eq{got = resp2, want = All}
    eq{got = select("#", core.protocol(S, 9)), want = 0}
    eq{got = select("#", core.protocol(S, "1")), want = 0}
    eq{got = select("#", core.protocol(S, {})), want = 0}
    eq{got = select("#", core.protocol(S, 2^32 + 1)), want = 0}
    eq{got = select("#", core.protocol(S, 2)), want = 3}
  )lua"),
            "");
}

TEST_F(lschemaTest, SavedSlotsAndPointerInput) {
  EXPECT_EQ(run(R"lua(
    core.saveproto("old bytes", 1)
    core.saveproto(BUNDLE, 1)
    core.saveproto(BUNDLE)
    local p, size = core.loadproto(1)
    eq{got = type(p), want = "userdata"} eq{got = size, want = #BUNDLE}
    local s2 = core.newproto(core.loadproto())
    assert(s2 and s2 ~= S)
    local T = core.querytype(s2, "All")
    eq{got = core.decode(T, core.encode(All, {i = 3})).i, want = 3}
    core.deleteproto(s2)
    local ok, err = pcall(function() core.deleteproto(s2) end)
    eq{got = msg(err), want = "bad argument #1 to 'deleteproto' (Need a schema object)"}
    ok, err = pcall(function() core.encode(T, {}) end)
    eq{got = msg(err), want = "bad argument #1 to 'encode' (Need a schema_type object)"}
    ok, err = pcall(function() core.newproto(p, size + 1) end)
    eq{got = msg(err), want = "bad argument #2 to 'newproto' (size out of range)"}
    eq{got = core.newproto(p, 3), want = nil}
    eq{got = core.newproto("\1\0\0"), want = nil}
    eq{got = core.newproto(""), want = nil}
  )lua"),
            "");
}

TEST_F(lschemaTest, BarePointersOtherThanASavedSlotAreRefused) {
  ASSERT_EQ(run("core.saveproto(BUNDLE, 5) P, N = core.loadproto(5)"), "");
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"core.unpack(S, 2147483647)", "bad argument #1 to 'unpack' (Need a string or userdata)"},
      {"core.pack(All, 8)", "bad argument #1 to 'pack' (Need a string or userdata)"},
      {"core.newproto(S, 100000)", "bad argument #1 to 'newproto' (Need a string or userdata)"},
      {"core.decode(All, All, 100000)", "bad argument #2 to 'decode' (Need a string or userdata)"},
      {"core.newproto(P, N + 1)", "bad argument #2 to 'newproto' (size out of range)"},
      {"core.unpack(P, -1)", "bad argument #2 to 'unpack' (size out of range)"},
      {"core.pack(newproxy(), 1)", "bad argument #2 to 'pack' (size out of range)"},
      // The slot's pointer, the slot saved again: the old copy is gone.
      {"core.saveproto(BUNDLE .. 'x', 5) core.newproto(P, N)",
       "bad argument #1 to 'newproto' (Need a string or userdata)"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
  // The slot's current pointer, and strings, still serve.
  EXPECT_EQ(run(R"lua(
    local p, n = core.loadproto(5)
    eq{got = core.pack(p, n), want = core.pack(BUNDLE .. "x")}
    eq{got = core.pack(newproxy(), 0), want = ""}
    local s2 = core.newproto(core.loadproto(5))
    eq{got = type(s2), want = "userdata"}
    core.deleteproto(s2)
    -- saving over a slot that a decode is reading from waits for the decode
    core.saveproto(core.encode(All, {i = 7, s = "x"}), 6)
    local seen
    local into = setmetatable({}, {__newindex = function(t, k, v)
      seen = select(2, pcall(core.saveproto, "other", 6))
      rawset(t, k, v)
    end})
    local mp, mn = core.loadproto(6)
    eq{got = core.decode(All, mp, mn, into).i, want = 7}
    eq{got = msg(seen), want = "global slot 6 in use"}
    core.saveproto("other", 6)
  )lua"),
            "");
}

TEST_F(lschemaTest, BundleInUseRefusesDeletion) {
  EXPECT_EQ(run(R"lua(
    local s = core.newproto(BUNDLE)
    local T = core.querytype(s, "All")
    local refusals = {}
    local function tryDelete()
      local ok, err = pcall(core.deleteproto, s)
      refusals[#refusals + 1] = ok and "deleted" or msg(err)
    end
    local source = setmetatable({}, {__index = function(t, k) tryDelete() end})
    eq{got = core.encode(T, source), want = hex"0000"}
    local into = setmetatable({}, {__newindex = function(t, k, v) tryDelete() rawset(t, k, v) end})
    eq{got = core.decode(T, core.encode(T, {i = 3}), into).i, want = 3}
    eq{got = refusals[1], want = "schema object in use"}
    eq{got = refusals[#refusals], want = "schema object in use"}
    -- nor when the script error leaves the call
    local ok, err = pcall(core.encode, T, setmetatable({}, {__index = function() error("out", 0) end}))
    eq{got = err, want = "out"}
    core.deleteproto(s)
  )lua"),
            "");
}

TEST_F(lschemaTest, BuffersGrowAndStayUsable) {
  EXPECT_EQ(run(R"lua(
    local big = string.rep("abcdefgh", 5000)
    local m = core.encode(All, {s = big, sa = {big, big}})
    eq{got = core.decode(All, m).sa[2], want = big}
    local packed = core.pack(m)
    eq{got = core.unpack(packed):sub(1, #m), want = m}
    eq{got = core.unpack(core.pack(string.rep("\0", 100000))), want = string.rep("\0", 100000)}
    -- nine non-zero bytes need more than the usual room
    local nine = "123456789"
    eq{got = tohex(core.pack(nine)), want = "FF0031323334353637380139"}
    eq{got = core.unpack(core.pack(nine)), want = nine .. string.rep("\0", 7)}
    local dense = string.rep("\1", 15)
    eq{got = #core.pack(dense), want = 18}
    eq{got = core.pack(""), want = ""}
    eq{got = core.unpack(""), want = ""}
    local ok = pcall(core.encode, All, {i = {}})
    eq{got = core.encode(All, {i = 5}), want = hex"0100 0C00"}
  )lua"),
            "");
}

TEST_F(lschemaTest, ScriptErrorInsideALargeDecodeLeaksNothing) {
  // 300 fields: the decoder's presence table is on the heap while the error unwinds.
  std::vector<FieldSpec> fields{{"m", 0, -1, 1, true, 0}};
  for (int i = 1; i < 300; ++i) fields.push_back({"f" + std::to_string(i), i, 2});
  std::string bundle = buildBundle({{"Big", fields}, {"E", {{"k", 0, 0}, {"v", 1, 2}}}});
  lua_pushlstring(L, bundle.data(), bundle.size());
  lua_setglobal(L, "BIG");
  EXPECT_EQ(run(R"lua(
    local s = core.newproto(BIG)
    local Big = core.querytype(s, "Big")
    local ok, err = pcall(core.decode, Big, core.encode(Big, {m = {{v = "no key"}}}))
    core.deleteproto(s)
    eq{got = msg(err), want = "Can't find main index (tag=0) in [m]"}
  )lua"),
            "");
}

}  // namespace
