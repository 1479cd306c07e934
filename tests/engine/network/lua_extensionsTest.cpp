// The preload table, "zlib"'s one-shot functions and "cjson"'s "decode_lua_nil" on a real LuaJIT
// state.
#include "engine/network/lua_network.h"
#include "shell/md5/lua_md5.h"
#include "support/LuaChunk.h"

namespace {

// Each test runs one Lua chunk on a state where only the network module has been registered, and
// the chunk's eq, raises and count calls make the assertions. The modules are reached through
// require, because registration fills package.preload and opens nothing. SetUp runs again before
// each test, so a cjson setting or package.path changed by one chunk is set up afresh for the
// next. The last test also adds the md5 binding and runs a demo script from the source tree
// against the same registrations.
class lua_extensionsTest : public testsupport::LuaTest {
 protected:
  void SetUp() override {
    // The base fixture goes first: the registration on the next line works on the L it prepares.
    LuaTest::SetUp();
    register_network_module(L);
  }
};

// The "not loaded" checks must stay ahead of the first require, since require stores its result in
// package.loaded and the same check would then fail. The second require of "cjson" has to return
// the very same table, which shows that the loader's result is kept and not built again.
TEST_F(lua_extensionsTest, PreloadsWithoutOpening) {
  // rawget reads _G without its metatable, so a global table that raises on or invents unknown
  // names could not change the answer.
  check(R"lua(
    for _, name in ipairs({"socket.core", "mime.core", "zlib", "cjson"}) do
      eq{got = type(package.preload[name]), want = "function", what = name .. " preloaded"}
      eq{got = package.loaded[name], want = nil, what = name .. " not loaded"}
    end
    eq{got = rawget(_G, "zlib"), want = nil, what = "no global zlib"}
    eq{got = rawget(_G, "cjson"), want = nil, what = "no global cjson"}
    local zlib = require("zlib")
    for _, f in ipairs({"deflate", "inflate", "adler32", "crc32", "version", "compress",
                        "uncompress"}) do
      eq{got = type(zlib[f]), want = "function", what = "zlib." .. f}
    end
    local cjson = require("cjson")
    for _, f in ipairs({"encode", "decode", "decode_lua_nil", "new"}) do
      eq{got = type(cjson[f]), want = "function", what = "cjson." .. f}
    end
    eq{got = require("cjson"), want = cjson, what = "cached"}
  )lua");
}

// With package.path empty no Lua source file can be found by name, so the plain Lua parts of
// LuaSocket, such as "socket.url" and "ltn12", have to come from the state itself. The port is
// expected as the text "8080", not a number, because url.parse cuts it out of the address.
TEST_F(lua_extensionsTest, LuaSocketScriptsLoadWhateverThePath) {
  check(R"lua(
    package.path = ""
    local socket = require("socket")
    eq{got = type(socket.gettime), want = "function", what = "socket.core underneath"}
    local url = require("socket.url")
    eq{got = url.parse("http://example.com:8080/a?b=c").port, want = "8080", what = "url.parse"}
    eq{got = type(require("ltn12").source.string), want = "function", what = "ltn12"}
    local mime = require("mime")
    eq{got = (mime.b64("foobar")), want = "Zm9vYmFy", what = "mime.b64"}
    eq{got = type(require("socket.http").request), want = "function", what = "socket.http"}
    for _, name in ipairs({"socket.headers", "socket.tp", "socket.ftp", "socket.smtp"}) do
      eq{got = type(require(name)), want = "table", what = name}
    end
  )lua");
}

// The second argument is a length in bytes and is cut to the data: 1e9 and #z + 1000 still work,
// while 90 compresses just the first two of the 200 sentences, at 45 bytes each. Failure is told
// by returning no value at all, which is why those cases compare count(...) with 0; a returned nil
// would count as 1. Nil data takes this path too and raises nothing.
TEST_F(lua_extensionsTest, ZlibCompressAndUncompress) {
  // Dropping the last 4 bytes removes the zlib checksum, so the stream never reaches its end and
  // nothing comes back, although the text itself was all there. The unpacked size may be 262144
  // bytes (256 * 1024) and not one more. After that refusal the earlier z is unpacked again, to
  // show that a failed call leaves nothing behind that spoils the next one.
  check(R"lua(
    local zlib = require("zlib")
    eq{got = count(zlib.compress("", 0)), want = 0, what = "empty compresses to nothing"}
    eq{got = count(zlib.compress("abc", 3)), want = 0, what = "short compresses to nothing"}
    local text = string.rep("the quick brown fox jumps over the lazy dog. ", 200)
    local z = zlib.compress(text, #text)
    eq{got = type(z), want = "string", what = "compressed"}
    eq{got = z:byte(1), want = 0x78, what = "zlib header"}
    eq{got = #z < #text, want = true, what = "smaller"}
    eq{got = zlib.uncompress(z, #z), want = text, what = "round trip"}
    eq{got = zlib.inflate()(z), want = text, what = "interoperates with inflate"}
    eq{got = zlib.uncompress(zlib.compress(text, 90), 1e9), want = text:sub(1, 90),
       what = "prefix length"}
    eq{got = zlib.uncompress(z, #z + 1000), want = text, what = "length cut to the data"}
    eq{got = count(zlib.uncompress(z, #z - 4)), want = 0, what = "truncated stream"}
    eq{got = count(zlib.uncompress("definitely not a zlib stream", 28)), want = 0,
       what = "not zlib"}
    eq{got = count(zlib.uncompress(nil, 10)), want = 0, what = "nil data"}
    eq{got = count(zlib.compress(nil, 10)), want = 0, what = "nil data compress"}

    local limit = string.rep("x", 262144)
    local zl = zlib.compress(limit, #limit)
    eq{got = zlib.uncompress(zl, #zl), want = limit, what = "262144 bytes fit"}
    local over = limit .. "x"
    local zo = zlib.compress(over, #over)
    eq{got = count(zlib.uncompress(zo, #zo)), want = 0, what = "262145 bytes do not"}
    eq{got = zlib.uncompress(z, #z), want = text, what = "buffer reused cleanly"}
  )lua");
}

// The error text names lz_compress and lz_uncompress, not the names scripts call, so the table
// pairs each text with its function. A colon call fails because it passes the zlib table as the
// data and moves "abc" into the place of the length. Both arguments are required and a third is
// refused.
TEST_F(lua_extensionsTest, ZlibArgumentErrors) {
  check(R"lua(
    local zlib = require("zlib")
    for name, f in pairs({lz_compress = zlib.compress, lz_uncompress = zlib.uncompress}) do
      local text = "error in function '" .. name .. "'."
      raises(name .. " table", text, f, {}, 1)
      raises(name .. " third argument", text, f, "abc", 3, 1)
      raises(name .. " no length", text, f, "abc")
      raises(name .. " colon", text, function() return f(zlib, "abc", 3) end)
    end
  )lua");
}

// With the setting on, a null leaves no entry but keeps its place: [1,null,3,null] gives 1 at
// index 1 and 3 at index 3, with 2 and 4 empty, so later elements do not move up. A bare null
// still returns one value, nil. The text "null" in quotes is an ordinary string and stays. Called
// with no argument or nil, decode_lua_nil just reports the setting, and a call that raises leaves
// it as it was.
TEST_F(lua_extensionsTest, CjsonDecodeLuaNil) {
  // The walk to the innermost container takes one step fewer than there are containers: 899 for
  // depth 900, 7899 for the plain arrays, and 2650 * 2 - 1 = 5299 for the array and object pairs.
  // Each deep text is decoded with the setting off first, so a failure with it on points to the
  // removal of nulls and not to the decoder. The depth limit goes back to 1000 afterwards.
  check(R"lua(
    local cjson = require("cjson")
    eq{got = cjson.decode_lua_nil(), want = true, what = "on by default"}
    local t = cjson.decode('{"a":null}')
    eq{got = next(t), want = nil, what = "member left out"}
    local arr = cjson.decode('[1,null,3,null]')
    eq{got = arr[1], want = 1, what = "index 1"}
    eq{got = arr[2], want = nil, what = "index 2 empty"}
    eq{got = arr[3], want = 3, what = "index 3 kept"}
    eq{got = arr[4], want = nil, what = "index 4 empty"}
    eq{got = cjson.decode("null"), want = nil, what = "bare null"}
    eq{got = count(cjson.decode("null")), want = 1, what = "bare null one result"}
    local deep = cjson.decode('{"x":[{"y":null,"z":"null"},[null,[null,{"w":null}]]]}')
    eq{got = next(deep.x[1], nil) == "z" and next(deep.x[1], "z") == nil, want = true,
       what = "nested member"}
    eq{got = deep.x[1].z, want = "null", what = "string null untouched"}
    eq{got = deep.x[2][1] == nil and deep.x[2][2][1] == nil, want = true, what = "nested arrays"}
    eq{got = next(deep.x[2][2][2]), want = nil, what = "deepest object empty"}
    eq{got = cjson.decode('{"k":[1,2]}').k[2], want = 2, what = "no null text fast path"}
    eq{got = cjson.decode('{"1":null,"2":5}')["2"], want = 5, what = "numeric-text keys stay keys"}
    eq{got = next(cjson.decode("[null,null]")), want = nil, what = "all-null array"}
    local depth = 900
    local nested = cjson.decode(string.rep("[", depth) .. "null" .. string.rep("]", depth))
    for _ = 1, depth - 1 do nested = nested[1] end
    eq{got = next(nested), want = nil, what = "deepest array emptied"}
    -- As deep as the decoder goes with its depth limit raised (its own stack sets the bound).
    cjson.decode_max_depth(100000)
    for _, shape in ipairs({{"[", "]", 7900, 1}, {'[{"k":', "}]", 2650, 2}}) do
      local open, close, repeats, perRepeat = shape[1], shape[2], shape[3], shape[4]
      local text = string.rep(open, repeats) .. "null" .. string.rep(close, repeats)
      cjson.decode_lua_nil(false)
      eq{got = pcall(cjson.decode, text), want = true, what = open .. " plain decode"}
      cjson.decode_lua_nil(true)
      local ok, inner = pcall(cjson.decode, text)
      eq{got = ok, want = true, what = open .. " decodes"}
      if ok then
        for _ = 1, repeats * perRepeat - 1 do inner = inner.k or inner[1] end
        eq{got = next(inner), want = nil, what = open .. " deepest null left out"}
      end
    end
    cjson.decode_max_depth(1000)
    eq{got = cjson.decode(42), want = 42, what = "number text"}
    raises("nil text", "bad argument #1", cjson.decode, nil)
    raises("errors pass through", "Expected value", cjson.decode, "nul")
    raises("decode arity", "expected 1 argument", cjson.decode, "1", 2)

    eq{got = cjson.decode_lua_nil(false), want = false, what = "off by boolean"}
    eq{got = cjson.decode('{"a":null}').a, want = cjson.null, what = "sentinel kept"}
    eq{got = cjson.decode("null"), want = cjson.null, what = "bare sentinel"}
    eq{got = cjson.decode_lua_nil(nil), want = false, what = "nil leaves it"}
    eq{got = cjson.decode_lua_nil("on"), want = true, what = "on by text"}
    eq{got = cjson.decode_lua_nil("off"), want = false, what = "off by text"}
    eq{got = cjson.decode_lua_nil(true), want = true, what = "on by boolean"}
    raises("two arguments", "found too many arguments", cjson.decode_lua_nil, true, 1)
    raises("bad text", "invalid option 'maybe'", cjson.decode_lua_nil, "maybe")
    raises("bad type", "bad argument #1", cjson.decode_lua_nil, {})
    eq{got = cjson.decode_lua_nil(), want = true, what = "unchanged after errors"}

    eq{got = cjson.encode({a = cjson.null}), want = '{"a":null}', what = "encode unchanged"}
    eq{got = cjson.encode({1, cjson.null}), want = '[1,null]', what = "encode array"}
  )lua");
}

// The module is switched off before new() is called, so finding the new instance on shows that it
// starts from the default and does not copy its parent.
TEST_F(lua_extensionsTest, CjsonInstancesKeepTheirOwnSetting) {
  // Each switch is followed by a look at another instance, in both directions: a is turned off and
  // b stays on, then the module is turned on and a stays off. Decoding "[null]" confirms that the
  // decoder obeys the setting that is reported.
  check(R"lua(
    local cjson = require("cjson")
    cjson.decode_lua_nil(false)
    local a = cjson.new()
    local b = a.new()
    eq{got = a.decode_lua_nil(), want = true, what = "new instance on"}
    eq{got = b.decode_lua_nil(), want = true, what = "instance of instance on"}
    eq{got = cjson.decode_lua_nil(), want = false, what = "module still off"}
    a.decode_lua_nil(false)
    eq{got = b.decode_lua_nil(), want = true, what = "b unaffected"}
    eq{got = b.decode("[null]")[1], want = nil, what = "b strips"}
    eq{got = a.decode("[null]")[1], want = a.null, what = "a keeps sentinel"}
    cjson.decode_lua_nil(true)
    eq{got = a.decode_lua_nil(), want = false, what = "a unaffected by module"}
    eq{got = cjson.decode('{"a":null}').a, want = nil, what = "module strips"}
  )lua");
}

}  // namespace

namespace {

// The demo's hash module runs against the real registrations and prints its four lines.
TEST_F(lua_extensionsTest, DemoRuns) {
  // The chunk computes the wanted md5 line with hash.md5, so this binding must be in place before
  // it runs.
  register_md5(L);
  // require turns the dots of a module name into directories, so "src.demo_hash" is looked up as
  // demo/src/demo_hash.lua under the source directory. The path travels in a global because a
  // macro is not expanded inside the raw string below.
  lua_pushstring(L, GS_SOURCE_DIR "/demo/?.lua");
  lua_setglobal(L, "DEMO_PATH");
  check(R"lua(
    package.path = DEMO_PATH
    local lines = {}
    local realPrint = print
    print = function(s) lines[#lines + 1] = s end
    local ok, err = pcall(function() require("src.demo_hash").run() end)
    print = realPrint
    eq{got = err, want = nil, what = "ran"}
    eq{got = #lines, want = 4, what = "four lines"}
    eq{got = lines[1], want = "md5(gameshell) = " .. hash.md5("gameshell", 9), what = "md5"}
    eq{got = lines[2], want = "base64: Z2FtZXNoZWxs -> gameshell", what = "base64"}
    eq{got = (lines[3] or ""):match("round trip (%a+)$"), want = "true", what = "zlib"}
    eq{got = lines[4], want = "cjson: guild = nil, name = hero", what = "null"}
  )lua");
}

}  // namespace
