// The "hash" script module on a real LuaJIT state.
#include "shell/md5/lua_md5.h"
#include "support/LuaChunk.h"

namespace {

// Registers the "hash" module on the fixture's Lua state before each test and runs scripts against
// it, in which eq compares values, count gives the number of results and raises expects an error
// text. The scripts pin down how odd lengths and argument types are treated, since callers pass
// the length of the data themselves.
class lua_md5Test : public testsupport::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    register_md5(L);
  }
};

TEST_F(lua_md5Test, Md5Digests) {
  // The length selects a prefix: "abcdef" with 3 has the digest of "abc". Negative lengths and NaN
  // count as 0, 3.9 becomes 3, and 1e12 is cut to the three bytes there are. The raw string leaves
  // \0 to Lua, so the NUL exists only in the script's string and is hashed as a byte.
  check(R"lua(
    local cases = {
      {"empty", "", 0, "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "abc", 3, "900150983cd24fb0d6963f7d28e17f72"},
      {"rfc", "message digest", 14, "f96b697d7cb7938d525a2f31aaf161d0"},
      {"prefix only", "abcdef", 3, "900150983cd24fb0d6963f7d28e17f72"},
      {"length 0", "abc", 0, "d41d8cd98f00b204e9800998ecf8427e"},
      {"negative length", "abc", -5, "d41d8cd98f00b204e9800998ecf8427e"},
      {"fraction dropped", "abc", 3.9, "900150983cd24fb0d6963f7d28e17f72"},
      {"NaN length", "abc", 0 / 0, "d41d8cd98f00b204e9800998ecf8427e"},
      {"huge negative length", "abc", -1e300, "d41d8cd98f00b204e9800998ecf8427e"},
      {"numeric string length", "abc", "3", "900150983cd24fb0d6963f7d28e17f72"},
      {"length cut to the data", "abc", 1e12, "900150983cd24fb0d6963f7d28e17f72"},
      {"number as text", 123, 3, "202cb962ac59075b964b07152d234b70"},
      {"nil as empty", nil, 10, "d41d8cd98f00b204e9800998ecf8427e"},
      {"zero bytes count", "a\0b", 3, "70350f6027bce3713f6b76473084309b"},
    }
    for _, c in ipairs(cases) do eq{got = hash.md5(c[2], c[3]), want = c[4], what = c[1]} end
    eq{got = count(hash.md5("abc", 3)), want = 1, what = "one result"}
  )lua");
}

TEST_F(lua_md5Test, Base64EncodeAndDecode) {
  // For decoding, the length counts encoded characters: 4 of "Zm9vYmFy" give "foo". "YQBi" stands
  // for the bytes a, 0, b, and the result ends before the zero. In "Zm9vY===" the last group has
  // one character, 6 bits, too few for a byte, so the result is nil, still returned as one value.
  check(R"lua(
    eq{got = hash.base64encode("foobar", 6), want = "Zm9vYmFy", what = "encode"}
    eq{got = hash.base64encode("foobar", 4), want = "Zm9vYg==", what = "encode prefix"}
    eq{got = hash.base64encode("foobar", 0), want = "", what = "encode length 0"}
    eq{got = hash.base64encode("\0\255\0", 3), want = "AP8A", what = "encode binary"}
    eq{got = hash.base64decode("Zm9vYmFy", 8), want = "foobar", what = "decode"}
    eq{got = hash.base64decode("Zm9vYmFy", 4), want = "foo", what = "decode prefix"}
    eq{got = hash.base64decode("YQBi", 4), want = "a", what = "decode stops at zero byte"}
    eq{got = hash.base64decode("Zm9vY===", 8), want = nil, what = "decode single final char"}
    eq{got = count(hash.base64decode("Zm9vY===", 8)), want = 1,
       what = "decode result count on error"}
    eq{got = hash.base64decode(nil, 4), want = "", what = "decode nil as empty"}
    eq{got = hash.base64decode(hash.base64encode("hello, world", 12), 16), want = "hello, world",
       what = "round trip"}
  )lua");
}

TEST_F(lua_md5Test, ArgumentErrors) {
  // The argument count is exact. A colon call passes the table itself as an extra first argument,
  // and an explicit nil in third place counts as an argument too, so both fail like a real third
  // value.
  check(R"lua(
    local names = {"md5", "base64encode", "base64decode"}
    for _, name in ipairs(names) do
      local f = hash[name]
      local text = "error in function '" .. name .. "'."
      raises(name .. " with a colon", text, function() return hash[name](hash, "abc", 3) end)
      raises(name .. " three arguments", text, f, "abc", 3, 3)
      raises(name .. " explicit nil third", text, f, "abc", 3, nil)
      raises(name .. " no length", text, f, "abc")
      raises(name .. " table data", text, f, {}, 3)
      raises(name .. " non-numeric length", text, f, "abc", "x")
    end
    raises("message names the argument", "argument #1 is 'table'; 'string' expected.",
           hash.md5, {}, 3)
  )lua");
}

TEST_F(lua_md5Test, RegistrationReusesTheTable) {
  check(R"lua(
    hash.extra = 1
  )lua");
  // A second registration must add to the existing table: a fresh one would lose the extra member
  // set by the script above.
  register_md5(L);
  check(R"lua(
    eq{got = hash.extra, want = 1, what = "kept"}
    eq{got = type(hash.md5), want = "function", what = "md5"}
  )lua");
}

}  // namespace
