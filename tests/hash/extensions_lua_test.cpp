// The preload table, "zlib"'s one-shot functions and "cjson"'s "decode_lua_nil" on a real LuaJIT
// state.
#include "LuaFixture.h"
#include "engine/network/lua_network.h"
#include "shell/md5/lua_md5.h"

namespace {

// Runs Lua chunks against the network module's preloaded libraries: how they load, what the
// one-shot zlib functions return at their limits, and how cjson treats null. The fixture registers
// the module on the state its base class opens, and each test gets a new state, so settings
// changed in one test do not reach the next. Chunks collect mismatches through eq and raises, and
// check() reports them together.
class Extensions : public hashtest::LuaTest {
 protected:
  // The base set-up comes first because registration needs the open state and the package library
  // that luaL_openlibs provides.
  void SetUp() override {
    LuaTest::SetUp();
    register_network_module(L);
  }
};

// Registration may only place loader functions in package.preload. Until a script calls require,
// package.loaded holds no entry for these names, and neither zlib nor cjson may appear as a
// global.
TEST_F(Extensions, PreloadsWithoutOpening) {
  // The globals are read with rawget, so a metatable on _G could not supply or hide a value. The
  // last case requires cjson twice and expects the same table, since require caches what the
  // loader returned.
  check(R"lua(
    for _, name in ipairs({"socket.core", "mime.core", "zlib", "cjson"}) do
      eq(name .. " preloaded", type(package.preload[name]), "function")
      eq(name .. " not loaded", package.loaded[name], nil)
    end
    eq("no global zlib", rawget(_G, "zlib"), nil)
    eq("no global cjson", rawget(_G, "cjson"), nil)
    local zlib = require("zlib")
    for _, f in ipairs({"deflate", "inflate", "adler32", "crc32", "version", "compress",
                        "uncompress"}) do
      eq("zlib." .. f, type(zlib[f]), "function")
    end
    local cjson = require("cjson")
    for _, f in ipairs({"encode", "decode", "decode_lua_nil", "new"}) do
      eq("cjson." .. f, type(cjson[f]), "function")
    end
    eq("cached", require("cjson"), cjson)
  )lua");
}

TEST_F(Extensions, LuaSocketScriptsLoadWhateverThePath) {
  // With package.path empty, the standard search for Lua files has no templates to try, so each
  // require here has to be met without it. The extra parentheses round mime.b64 cut its results
  // down to the first.
  check(R"lua(
    package.path = ""
    local socket = require("socket")
    eq("socket.core underneath", type(socket.gettime), "function")
    local url = require("socket.url")
    eq("url.parse", url.parse("http://example.com:8080/a?b=c").port, "8080")
    eq("ltn12", type(require("ltn12").source.string), "function")
    local mime = require("mime")
    eq("mime.b64", (mime.b64("foobar")), "Zm9vYmFy")
    eq("socket.http", type(require("socket.http").request), "function")
    for _, name in ipairs({"socket.headers", "socket.tp", "socket.ftp", "socket.smtp"}) do
      eq(name, type(require(name)), "table")
    end
  )lua");
}

// Failure and "nothing to compress" are both reported as no results at all, not as nil, which is
// why these cases use count(): a returned nil would count as 1. Empty and three-byte inputs
// compress to nothing, and so does nil data.
TEST_F(Extensions, ZlibCompressAndUncompress) {
  // A length above the data is cut to it, as with #z + 1000, and a shorter one takes a prefix, as
  // with the 90 bytes of text. Output is limited to 262144 bytes: exactly that many come back
  // whole, one more gives no results. The final case decompresses the small stream again after
  // that failure, to show that an oversized result leaves nothing behind that spoils the next
  // call.
  check(R"lua(
    local zlib = require("zlib")
    eq("empty compresses to nothing", count(zlib.compress("", 0)), 0)
    eq("short compresses to nothing", count(zlib.compress("abc", 3)), 0)
    local text = string.rep("the quick brown fox jumps over the lazy dog. ", 200)
    local z = zlib.compress(text, #text)
    eq("compressed", type(z), "string")
    eq("zlib header", z:byte(1), 0x78)
    eq("smaller", #z < #text, true)
    eq("round trip", zlib.uncompress(z, #z), text)
    eq("interoperates with inflate", zlib.inflate()(z), text)
    eq("prefix length", zlib.uncompress(zlib.compress(text, 90), 1e9), text:sub(1, 90))
    eq("length cut to the data", zlib.uncompress(z, #z + 1000), text)
    eq("truncated stream", count(zlib.uncompress(z, #z - 4)), 0)
    eq("not zlib", count(zlib.uncompress("definitely not a zlib stream", 28)), 0)
    eq("nil data", count(zlib.uncompress(nil, 10)), 0)
    eq("nil data compress", count(zlib.compress(nil, 10)), 0)

    local limit = string.rep("x", 262144)
    local zl = zlib.compress(limit, #limit)
    eq("262144 bytes fit", zlib.uncompress(zl, #zl), limit)
    local over = limit .. "x"
    local zo = zlib.compress(over, #over)
    eq("262145 bytes do not", count(zlib.uncompress(zo, #zo)), 0)
    eq("buffer reused cleanly", zlib.uncompress(z, #z), text)
  )lua");
}

// The error text names the functions lz_compress and lz_uncompress, although scripts reach them as
// zlib.compress and zlib.uncompress, so the table pairs each message name with its function.
TEST_F(Extensions, ZlibArgumentErrors) {
  // The colon case passes the zlib table itself as the first argument, which moves the string into
  // the length's place and must raise, not be quietly accepted.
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

// With the setting on, null becomes nil: an object member disappears, and an array keeps its other
// positions, so [1,null,3,null] still has 3 at index 3. With it off, the cjson.null sentinel
// stays. A bare null must still return one result. Calling the setter with no argument or nil only
// reads the setting, and a rejected argument leaves it unchanged.
TEST_F(Extensions, CjsonDecodeLuaNil) {
  // The deep cases first decode with the setting off, to tell a parser failure from one in
  // removing nulls. The second shape opens two levels a repeat, so 2650 repeats nest 5300 tables
  // and 5299 steps reach the innermost, where next() must find nothing. The walk tries inner.k
  // before inner[1] because arrays and objects alternate there.
  check(R"lua(
    local cjson = require("cjson")
    eq("on by default", cjson.decode_lua_nil(), true)
    local t = cjson.decode('{"a":null}')
    eq("member left out", next(t), nil)
    local arr = cjson.decode('[1,null,3,null]')
    eq("index 1", arr[1], 1)
    eq("index 2 empty", arr[2], nil)
    eq("index 3 kept", arr[3], 3)
    eq("index 4 empty", arr[4], nil)
    eq("bare null", cjson.decode("null"), nil)
    eq("bare null one result", count(cjson.decode("null")), 1)
    local deep = cjson.decode('{"x":[{"y":null,"z":"null"},[null,[null,{"w":null}]]]}')
    eq("nested member", next(deep.x[1], nil) == "z" and next(deep.x[1], "z") == nil, true)
    eq("string null untouched", deep.x[1].z, "null")
    eq("nested arrays", deep.x[2][1] == nil and deep.x[2][2][1] == nil, true)
    eq("deepest object empty", next(deep.x[2][2][2]), nil)
    eq("no null text fast path", cjson.decode('{"k":[1,2]}').k[2], 2)
    eq("numeric-text keys stay keys", cjson.decode('{"1":null,"2":5}')["2"], 5)
    eq("all-null array", next(cjson.decode("[null,null]")), nil)
    local depth = 900
    local nested = cjson.decode(string.rep("[", depth) .. "null" .. string.rep("]", depth))
    for _ = 1, depth - 1 do nested = nested[1] end
    eq("deepest array emptied", next(nested), nil)
    -- As deep as the decoder goes with its depth limit raised (its own stack sets the bound).
    cjson.decode_max_depth(100000)
    for _, shape in ipairs({{"[", "]", 7900, 1}, {'[{"k":', "}]", 2650, 2}}) do
      local open, close, repeats, perRepeat = shape[1], shape[2], shape[3], shape[4]
      local text = string.rep(open, repeats) .. "null" .. string.rep(close, repeats)
      cjson.decode_lua_nil(false)
      eq(open .. " plain decode", pcall(cjson.decode, text), true)
      cjson.decode_lua_nil(true)
      local ok, inner = pcall(cjson.decode, text)
      eq(open .. " decodes", ok, true)
      if ok then
        for _ = 1, repeats * perRepeat - 1 do inner = inner.k or inner[1] end
        eq(open .. " deepest null left out", next(inner), nil)
      end
    end
    cjson.decode_max_depth(1000)
    eq("number text", cjson.decode(42), 42)
    raises("nil text", "bad argument #1", cjson.decode, nil)
    raises("errors pass through", "Expected value", cjson.decode, "nul")
    raises("decode arity", "expected 1 argument", cjson.decode, "1", 2)

    eq("off by boolean", cjson.decode_lua_nil(false), false)
    eq("sentinel kept", cjson.decode('{"a":null}').a, cjson.null)
    eq("bare sentinel", cjson.decode("null"), cjson.null)
    eq("nil leaves it", cjson.decode_lua_nil(nil), false)
    eq("on by text", cjson.decode_lua_nil("on"), true)
    eq("off by text", cjson.decode_lua_nil("off"), false)
    eq("on by boolean", cjson.decode_lua_nil(true), true)
    raises("two arguments", "found too many arguments", cjson.decode_lua_nil, true, 1)
    raises("bad text", "invalid option 'maybe'", cjson.decode_lua_nil, "maybe")
    raises("bad type", "bad argument #1", cjson.decode_lua_nil, {})
    eq("unchanged after errors", cjson.decode_lua_nil(), true)

    eq("encode unchanged", cjson.encode({a = cjson.null}), '{"a":null}')
    eq("encode array", cjson.encode({1, cjson.null}), '[1,null]')
  )lua");
}

// Each instance made by new() starts with the setting on and holds it separately, whatever its
// parent's is at that moment.
TEST_F(Extensions, CjsonInstancesKeepTheirOwnSetting) {
  // The module is switched off before new() is called, so an instance that copied its parent would
  // read false. Changes are then made to one instance and to the module, with the others checked
  // after each.
  check(R"lua(
    local cjson = require("cjson")
    cjson.decode_lua_nil(false)
    local a = cjson.new()
    local b = a.new()
    eq("new instance on", a.decode_lua_nil(), true)
    eq("instance of instance on", b.decode_lua_nil(), true)
    eq("module still off", cjson.decode_lua_nil(), false)
    a.decode_lua_nil(false)
    eq("b unaffected", b.decode_lua_nil(), true)
    eq("b strips", b.decode("[null]")[1], nil)
    eq("a keeps sentinel", a.decode("[null]")[1], a.null)
    cjson.decode_lua_nil(true)
    eq("a unaffected by module", a.decode_lua_nil(), false)
    eq("module strips", cjson.decode('{"a":null}').a, nil)
  )lua");
}

}  // namespace

namespace {

// The demo's hash module runs against the real registrations and prints its four lines.
TEST_F(Extensions, DemoRuns) {
  // The chunk uses the hash global, which the Extensions fixture does not register.
  register_md5(L);
  lua_pushstring(L, GS_SOURCE_DIR "/demo/?.lua");
  lua_setglobal(L, "DEMO_PATH");
  // print is swapped for a collector and put back right after pcall, before any check, so a run
  // that raises cannot leave the collector installed. The pcall wrapper returns nothing of its
  // own, so err is nil exactly when the run succeeded. A missing third line falls back to "" and
  // is then reported as a mismatch.
  check(R"lua(
    package.path = DEMO_PATH
    local lines = {}
    local realPrint = print
    print = function(s) lines[#lines + 1] = s end
    local ok, err = pcall(function() require("src.demo_hash").run() end)
    print = realPrint
    eq("ran", err, nil)
    eq("four lines", #lines, 4)
    eq("md5", lines[1], "md5(gameshell) = " .. hash.md5("gameshell", 9))
    eq("base64", lines[2], "base64: Z2FtZXNoZWxs -> gameshell")
    eq("zlib", (lines[3] or ""):match("round trip (%a+)$"), "true")
    eq("null", lines[4], "cjson: guild = nil, name = hero")
  )lua");
}

}  // namespace
