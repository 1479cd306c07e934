// The "hash" script module on a real LuaJIT state.
#include "LuaFixture.h"
#include "shell/md5/lua_md5.h"

namespace {

// Calls the hash module's MD5 and Base64 functions from Lua chunks to pin down how they treat
// lengths, nil data and wrong arguments. The fixture registers the module on the state its base
// class opens, and the last test registers it a second time on the same state.
class HashModule : public hashtest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    register_md5(L);
  }
};

TEST_F(HashModule, Md5Digests) {
  // The length is cut to a whole number within 0 and the data's size: 3.9 counts as 3, -5 and NaN
  // as 0, and 1e12 as the three bytes present.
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
    for _, c in ipairs(cases) do eq(c[1], hash.md5(c[2], c[3]), c[4]) end
    eq("one result", count(hash.md5("abc", 3)), 1)
  )lua");
}

TEST_F(HashModule, Base64EncodeAndDecode) {
  // "YQBi" encodes a, a zero byte and b, yet decoding gives only "a" because the result ends at
  // the first zero byte. The encoder has no such limit. A decoding error returns one nil, which
  // count() tells apart from no result.
  check(R"lua(
    eq("encode", hash.base64encode("foobar", 6), "Zm9vYmFy")
    eq("encode prefix", hash.base64encode("foobar", 4), "Zm9vYg==")
    eq("encode length 0", hash.base64encode("foobar", 0), "")
    eq("encode binary", hash.base64encode("\0\255\0", 3), "AP8A")
    eq("decode", hash.base64decode("Zm9vYmFy", 8), "foobar")
    eq("decode prefix", hash.base64decode("Zm9vYmFy", 4), "foo")
    eq("decode stops at zero byte", hash.base64decode("YQBi", 4), "a")
    eq("decode single final char", hash.base64decode("Zm9vY===", 8), nil)
    eq("decode result count on error", count(hash.base64decode("Zm9vY===", 8)), 1)
    eq("decode nil as empty", hash.base64decode(nil, 4), "")
    eq("round trip", hash.base64decode(hash.base64encode("hello, world", 12), 16), "hello, world")
  )lua");
}

TEST_F(HashModule, ArgumentErrors) {
  // An explicit nil in third place still counts as an argument and must raise. The colon form
  // fails because the hash table lands where the string belongs.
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

TEST_F(HashModule, RegistrationReusesTheTable) {
  check(R"lua(
    hash.extra = 1
  )lua");
  // The value set by the first chunk survives only if this second registration fills the existing
  // table instead of replacing it.
  register_md5(L);
  check(R"lua(
    eq("kept", hash.extra, 1)
    eq("md5", type(hash.md5), "function")
  )lua");
}

}  // namespace
