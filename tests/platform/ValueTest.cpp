// JSON and property-list conversions of the dynamic value.
#include <gtest/gtest.h>

#include "platform/Json.h"
#include "platform/Plist.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

using platform::Value;

// The round trip compares parsed values, not text, so the layout writeJson chooses does not
// matter.
TEST(ValueTest, JsonRoundTripKeepsIntegersApartFromReals) {
  auto v = platform::parseJson(R"({"a":1,"b":1.5,"c":[true,null,"x"],"d":{"e":"f"}})");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->find("a")->isInteger());
  EXPECT_TRUE(v->find("b")->isReal());
  EXPECT_TRUE((*v->find("c")->array())[1].isNull());
  auto again = platform::parseJson(platform::writeJson(*v, true));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *v);
}

TEST(ValueTest, JsonErrorsAreReported) {
  std::string err;
  // The text stops after the colon, so the value is missing and err must be filled.
  EXPECT_FALSE(platform::parseJson("{\"a\":", &err));
  EXPECT_FALSE(err.empty());
  // Bare text is refused at the top level, while an array is accepted even when empty.
  EXPECT_FALSE(platform::isValidJsonObject(Value("text")));
  EXPECT_TRUE(platform::isValidJsonObject(Value(Value::Array{})));
}

TEST(ValueTest, PlistRoundTripBinaryAndXml) {
  Value v;
  v.set("name", "x");
  v.set("n", 42);
  v.set("r", 0.25);
  v.set("flag", true);
  // The length is given because the data starts with a zero byte, where a plain C string would
  // end.
  v.set("bytes", Value::Data{std::string("\0\1\2", 3)});
  v.set("list", Value::Array{Value("a"), Value(2)});
  // parsePlist is not told which format it gets, so it has to recognise both by their bytes.
  for (const std::string& bytes : {platform::writePlistBinary(v), platform::writePlistXml(v)}) {
    auto back = platform::parsePlist(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
  }
  EXPECT_FALSE(platform::parsePlist("not a plist"));
}

TEST(ValueTest, SettingsFileAndOverrides) {
  testsupport::TempDir dir;
  testsupport::writeFile(
      dir / "settings.json",
      R"({"script.sign":"1","http.timeoutScale":2,"login.testSdk":false,"no.such":1})");
  // The settings are shared by the whole process, so they are cleared here and again at the end to
  // keep tests apart.
  auto& s = platform::Settings::shared();
  s.clear();
  std::vector<std::string> unknown;
  // An unknown key does not fail the load; its name is only collected in the list.
  ASSERT_TRUE(s.loadFile(dir / "settings.json", nullptr, &unknown));
  EXPECT_EQ(unknown, std::vector<std::string>{"no.such"});
  EXPECT_EQ(s.get("script.sign"), "1");
  EXPECT_EQ(s.number("http.timeoutScale"), 2);
  EXPECT_FALSE(s.flag("login.testSdk"));
  // The split is at the first "=", so the value may hold more of them: the name is script.sign and
  // the value is over=ride.
  EXPECT_TRUE(s.setFromArgument("script.sign=over=ride"));
  EXPECT_EQ(s.get("script.sign"), "over=ride");
  std::string err;
  EXPECT_FALSE(s.setFromArgument("=x", &err));
  EXPECT_FALSE(s.setFromArgument("no.such=1", &err));
  EXPECT_EQ(err, "unknown setting no.such (see --help-settings)");
  // Unset keys read the table's default.
  EXPECT_EQ(s.get("script.entry"), "src/main.lua");
  EXPECT_EQ(s.whole("login.appID"), 1297042507u);
  testsupport::writeFile(dir / "bad.json", "{\n  \"script.sign\": [1,2");
  EXPECT_FALSE(s.loadFile(dir / "bad.json", &err));
  // rfind from position 0 tests for a prefix. The text breaks off on its second line, so the
  // message starts with the path and ":2:".
  EXPECT_EQ(err.rfind((dir / "bad.json").string() + ":2:", 0), 0u) << err;
  // The failed load leaves the value set earlier in place.
  EXPECT_EQ(s.get("script.sign"), "over=ride");
  s.clear();
}

// The host refuses such a value before launch; a reader in a process that never asked gets the
// default, never the value.
TEST(ValueTest, AValueTheCheckRefusesReadsAsTheDefault) {
  auto& s = platform::Settings::shared();
  s.clear();
  // 0.0009 lies just below the smallest value accepted further down and 1.5 above the largest;
  // 1e400 is too big for a double.
  for (const char* bad : {"0", "0.0009", "1.5", "-1", "nan", "x", "1e400"}) {
    s.set("director.animationInterval", bad);
    EXPECT_NE(s.check(), "") << bad;
    EXPECT_DOUBLE_EQ(s.number("director.animationInterval"), 1.0 / 30) << bad;
  }
  // 0.001 and 1.0 pass themselves, so both ends belong to the range. to_string writes six
  // decimals, enough for these three.
  for (double good : {0.001, 0.5, 1.0}) {
    s.set("director.animationInterval", std::to_string(good));
    EXPECT_EQ(s.check(), "") << good;
    EXPECT_DOUBLE_EQ(s.number("director.animationInterval"), good);
  }
  // A valid interval is set first, so the complaint below can come only from login.appID.
  s.set("director.animationInterval", "0.02");
  s.set("login.appID", "9007199254740992");
  EXPECT_NE(s.check(), "");
  EXPECT_EQ(s.whole("login.appID"), 1297042507u);
  s.clear();
}
