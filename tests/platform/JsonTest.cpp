// JSON reading and writing: numbers survive a round trip exactly, as a page's values must when
// they are written back into a script; every reader takes the whole text, a NUL byte in it
// included; lone surrogates read as U+FFFD; an object's members can be had as written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/Json.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

using platform::Value;

TEST(JsonTest, NumbersRoundTripExactly) {
  const char* cases[] = {
      "9999929999999999999999999999999999999999999992",  // beyond 64 bits: read as a real
      "0.1",
      "1e308",
      "2.2250738585072014e-308",
      "18446744073709551615",
      "-9223372036854775808",
      "123456789012345678901234567890.5",
      "0e300",
      "-0",
      "0.0000000000000000000000000000000000000000000000000000000000000000000001e-400",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto first = platform::parseJson(std::string("[") + text + "]");
    ASSERT_TRUE(first);
    auto again = platform::parseJson(platform::writeJson(*first));
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == *first) << platform::writeJson(*first);
  }
}

// As infinities they could not be written back.
TEST(JsonTest, NumbersBeyondADoublesRangeAreRefused) {
  for (const char* text : {"1e309", "-99999299999999949e299", "{\"a\": [1, 2e400]}"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(platform::parseJson(text, &error));
    EXPECT_NE(error.find("too big"), std::string::npos) << error;
  }
}

TEST(JsonTest, BadTextIsRefusedWithTheReadersError) {
  std::string error;
  EXPECT_FALSE(platform::parseJson("{\"a\":", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::parseJson(std::string(100000, '[')));
}

// The platform's readers; every other reader of JSON texts in the project (the bridge's, the
// payment markers', the kits' reports, the configuration's) reads through parseJson.
TEST(JsonTest, EveryReaderRefusesATextThatGoesOnAfterANul) {
  testsupport::TempDir dir;
  auto file = [&dir](const std::string& text) {
    testsupport::writeFile(dir / "in.json", text);
    return dir / "in.json";
  };
  struct Reader {
    const char* name;
    bool objectsOnly;
    std::function<bool(const std::string&)> accepts;
  };
  const std::vector<Reader> readers = {
      {"parseJson", false, [](const std::string& t) { return platform::parseJson(t).has_value(); }},
      {"isJsonText", false, [](const std::string& t) { return platform::isJsonText(t); }},
      {"jsonObjectMembers", true,
       [](const std::string& t) { return platform::jsonObjectMembers(t).has_value(); }},
      {"settings file", true,
       [&](const std::string& t) { return platform::Settings::shared().loadFile(file(t)); }},
      {"device profile", true,
       [&](const std::string& t) { return platform::DeviceProfile::current().load(file(t)); }},
  };
  using namespace std::string_literals;
  const std::string values[] = {"123", "{}", "[]", "\"a\"", "true", "{\"k\":[1]}"};
  const std::string tails[] = {"\0"s, "\0x"s, " \0"s, "\0 "s, "\0\0"s};
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    for (const std::string& v : values) {
      EXPECT_EQ(r.accepts(v), v.front() == '{' || !r.objectsOnly) << v;
      for (const std::string& tail : tails) EXPECT_FALSE(r.accepts(v + tail)) << v;
    }
    for (const std::string& inside : {"12\0"
                                      "3"s,
                                      "[1,\0 2]"s, "{\"a\":\"\0\"}"s, "\0"s}) {
      EXPECT_FALSE(r.accepts(inside));
    }
  }
  std::string error;
  EXPECT_FALSE(platform::parseJson("{}\0"s, &error));
  EXPECT_EQ(error, "The document root must not be followed by other values.");
  platform::DeviceProfile::current().reset();
}

TEST(JsonTest, LoneSurrogatesReadAsTheReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* text;
    std::string read;
  } cases[] = {
      {R"(["\ud800"])", fffd},
      {R"(["\uDBFFx"])", fffd + "x"},
      {R"(["\udc00"])", fffd},
      {R"(["\ud800\u0041"])", fffd + "A"},
      {R"(["\ud800\ud800\udc00"])", fffd + "\xF0\x90\x80\x80"},
      {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},
      {R"(["\\ud800"])", "\\ud800"},
      {R"(["\"\ud800"])", "\"" + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = platform::parseJson(c.text);
    ASSERT_TRUE(v && v->array() && v->array()->size() == 1u);
    EXPECT_EQ((*v->array())[0], Value(c.read));
  }
  auto keyed = platform::parseJson(R"({"\udc00": 1})");
  ASSERT_TRUE(keyed);
  EXPECT_TRUE(keyed->find(fffd));
  // Still refused: an escape that is not one.
  EXPECT_FALSE(platform::parseJson(R"(["\ud80"])"));
  EXPECT_FALSE(platform::parseJson(R"(["\ud800\u12"])"));
}

TEST(JsonTest, ObjectMembersAreKeptAsWritten) {
  auto members = platform::jsonObjectMembers(
      R"( { "id" : "\ud800\/" , "n":1e400, "deep": {"a": [1, {"b": -0.5E-3}]},"t":true,)"
      R"("e":"", "big": 123456789012345678901234567890e300 } )");
  ASSERT_TRUE(members);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& m : *members) got.emplace_back(m.name, m.text);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"id", R"("\ud800\/")"},
                     {"n", "1e400"},
                     {"deep", R"({"a": [1, {"b": -0.5E-3}]})"},
                     {"t", "true"},
                     {"e", R"("")"},
                     {"big", "123456789012345678901234567890e300"}}));
  EXPECT_EQ(platform::jsonObjectMembers("{}")->size(), 0u);
  // The grammar still holds, numbers' included, and so does UTF-8.
  for (const char* text :
       {"[1]", "1", "\"{}\"", "{\"a\":01}", "{\"a\":1.}", "{\"a\":-}", "{\"a\":1e}", "{\"a\":1-2}",
        "{\"a\" 1}", "{\"a\":\"\xFF\"}", "{\"a\":1,}", "{\"a\":+1}", "{\"a\":.5}"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(platform::jsonObjectMembers(text, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::isJsonText(text), text[0] == '[' || text[0] == '1' || text[0] == '"');
  }
  EXPECT_FALSE(platform::jsonObjectMembers(std::string(100000, '{')));
  EXPECT_TRUE(platform::isJsonText("-1e400"));
}

}  // namespace
