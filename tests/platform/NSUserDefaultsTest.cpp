// User defaults on a real home directory: values survive into a second process, unreadable
// files are kept aside rather than overwritten, and what a property list cannot hold is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/Home.h"
#include "platform/NSBundle.h"
#include "platform/NSUserDefaults.h"
#include "platform/Plist.h"
#include "support/TestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class NSUserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Value info = Value::Dictionary{};
    info.set("CFBundleIdentifier", "com.example.star");
    ASSERT_TRUE(writePlistFile(bundle_ / "Info.plist", info));
    ASSERT_TRUE(NSBundle::main().load(bundle_.path()));
    ASSERT_TRUE(Home::current().setRoot(home_.path()));
    defaults().reset();
  }
  void TearDown() override { defaults().reset(); }

  static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
  fs::path file() const { return home_ / "Library/Preferences/com.example.star.plist"; }

  testsupport::ProcessResult probe(const std::vector<std::string>& args) {
    std::vector<std::string> all = {home_.path().string(), bundle_.path().string()};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::runProcess(GS_USER_DEFAULTS_PROBE, all);
  }

  testsupport::TempDir home_, bundle_;
};

}  // namespace

TEST_F(NSUserDefaultsTest, ValuesKeepTheirTypesAndReachTheFile) {
  EXPECT_EQ(defaults().path(), file());
  EXPECT_EQ(defaults().objectForKey("tolva_user_id"), std::nullopt);

  Value list = Value::Array{Value("a"), Value(int64_t{7}), Value(true)};
  Value dict = Value::Dictionary{{"k", Value(Value::Data{std::string("\x00\x01", 2)})}};
  ASSERT_TRUE(defaults().setObject("10001", "tolva_user_id"));
  ASSERT_TRUE(defaults().setObject(int64_t{42}, "count"));
  ASSERT_TRUE(defaults().setObject(true, "flag"));
  ASSERT_TRUE(defaults().setObject(list, "list"));
  ASSERT_TRUE(defaults().setObject(dict, "dict"));

  auto stored = readPlistFile(file());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->stringFor("tolva_user_id"), std::optional<std::string>("10001"));

  defaults().reset();  // as a new run would find them
  EXPECT_EQ(defaults().stringForKey("tolva_user_id"), std::optional<std::string>("10001"));
  EXPECT_EQ(defaults().stringForKey("count"), std::optional<std::string>("42"));
  EXPECT_EQ(defaults().stringForKey("flag"), std::optional<std::string>("1"));
  EXPECT_EQ(defaults().stringForKey("list"), std::nullopt);
  EXPECT_EQ(defaults().objectForKey("list"), std::optional<Value>(list));
  EXPECT_EQ(defaults().objectForKey("dict"), std::optional<Value>(dict));

  defaults().removeObjectForKey("tolva_user_id");
  defaults().reset();
  EXPECT_EQ(defaults().objectForKey("tolva_user_id"), std::nullopt);
  EXPECT_TRUE(defaults().objectForKey("count"));

  struct stat st {};
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const auto& entry : fs::directory_iterator(file().parent_path())) {
    EXPECT_EQ(entry.path(), file()) << "left behind: " << entry.path();
  }
}

TEST_F(NSUserDefaultsTest, ASecondProcessSeesWhatTheFirstWrote) {
  ASSERT_TRUE(defaults().setObject("from the test", "first"));
  auto got = probe({"get", "first"});
  EXPECT_EQ(got.exitCode, 0) << got.err;
  EXPECT_EQ(got.out, "from the test");

  EXPECT_EQ(probe({"set", "second", "from the probe"}).exitCode, 0);
  EXPECT_EQ(probe({"get", "missing"}).exitCode, 1);
  defaults().reset();
  EXPECT_EQ(defaults().stringForKey("second"), std::optional<std::string>("from the probe"));
  EXPECT_EQ(defaults().stringForKey("first"), std::optional<std::string>("from the test"));
}

TEST_F(NSUserDefaultsTest, NullMarkersAreRefused) {
  ASSERT_TRUE(defaults().setObject("kept", "key"));
  EXPECT_FALSE(defaults().setObject(Value(), "key"));
  EXPECT_FALSE(defaults().setObject(Value::Array{Value("x"), Value()}, "key"));
  EXPECT_FALSE(defaults().setObject(Value::Dictionary{{"n", Value()}}, "other"));
  EXPECT_EQ(defaults().stringForKey("key"), std::optional<std::string>("kept"));
  EXPECT_EQ(defaults().objectForKey("other"), std::nullopt);
  EXPECT_TRUE(defaults().synchronize());
}

TEST_F(NSUserDefaultsTest, AnUnreadableFileIsSetAsideNotOverwritten) {
  testsupport::writeFile(file(), "not a property list");
  EXPECT_EQ(defaults().objectForKey("anything"), std::nullopt);
  fs::path aside = file();
  aside += ".unreadable";
  EXPECT_EQ(testsupport::readFile(aside), "not a property list");
  ASSERT_TRUE(defaults().setObject("v", "k"));
  defaults().reset();
  EXPECT_EQ(defaults().stringForKey("k"), std::optional<std::string>("v"));
  EXPECT_EQ(testsupport::readFile(aside), "not a property list");

  // A property list that is not a dictionary is no more usable.
  testsupport::TempDir other;
  ASSERT_TRUE(Home::current().setRoot(other.path()));
  fs::path otherFile = other / "Library/Preferences/com.example.star.plist";
  ASSERT_TRUE(writePlistFile(otherFile, Value::Array{Value("x")}));
  EXPECT_EQ(defaults().objectForKey("k"), std::nullopt);
  EXPECT_TRUE(fs::exists(otherFile.string() + ".unreadable"));
}

TEST_F(NSUserDefaultsTest, EachHomeHasItsOwnDefaults) {
  ASSERT_TRUE(defaults().setObject("one", "k"));
  testsupport::TempDir other;
  ASSERT_TRUE(Home::current().setRoot(other.path()));
  EXPECT_EQ(defaults().objectForKey("k"), std::nullopt);
  ASSERT_TRUE(defaults().setObject("two", "k"));
  ASSERT_TRUE(Home::current().setRoot(home_.path()));
  EXPECT_EQ(defaults().stringForKey("k"), std::optional<std::string>("one"));
}
