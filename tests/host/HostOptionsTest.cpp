// The host's command line and what it names, through the gameshell binary: each refusal exits 2
// with one "gameshell: ..." line that says what is wrong and where; a key nothing reads is one
// warning; the default home follows the XDG rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "platform/Settings.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HostRun;
using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

// Runs the real binary against a bundle, a home and a work folder. Tests write their paths as
// placeholders, which `run` expands in arguments and environment and `check` expands in expected
// messages, so the tables of cases stay constant while the folders differ from run to run.
class HostOptionsTest : public ::testing::Test {
 protected:
  // The script prints a single line, so a run that got as far as the script shows "up" and a
  // refused one shows nothing on standard output.
  void SetUp() override { bundle.writeMain("print('up')"); }

  // `text` with every "@BUNDLE", "@HOME" and "@WORK" standing for that folder.
  std::string replaced(std::string text) const {
    for (auto [name, dir] :
         {std::pair{"@BUNDLE", &bundle.path()}, {"@HOME", &home.path()}, {"@WORK", &work.path()}}) {
      // Each search begins again at the front of the text, so repeated placeholders are all
      // replaced. This ends only as long as a folder's own path does not contain its placeholder.
      for (size_t at; (at = text.find(name)) != std::string::npos;)
        text.replace(at, std::string(name).size(), dir->string());
    }
    return text;
  }
  // Both lists are taken by value because the placeholders are expanded in place, and the callers
  // reuse their argument lists for later runs.
  HostRun run(std::vector<std::string> args, std::vector<std::string> env = {}) {
    for (auto& a : args) a = replaced(a);
    for (auto& e : env) e = replaced(e);
    testsupport::RunOptions options;
    options.env = std::move(env);
    return testsupport::readHostRun(testsupport::runGameshell(args, options));
  }

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> prepare;  // may be null
    int status;
    const char* says;  // on standard error, after "gameshell: "; @BUNDLE, @HOME and @WORK replaced
  };
  // Each case on a fresh bundle (Info.plist and the script only); refusals print nothing of the
  // run and only the refusal's line.
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Undoes what the previous case's `prepare` may have done to these two files. The home, the
      // work folder and the script are not reset, so a case that depends on a file in the work
      // folder has to write it itself.
      bundle.writeInfo("com.example.test");
      fs::remove(bundle / "settings.json");
      // Has to follow the reset above, or the reset would wipe out the very fault that the case
      // sets up.
      if (c.prepare) c.prepare();
      HostRun r = run(c.args);
      EXPECT_EQ(r.result.exitCode, c.status) << r.result.err;
      std::string messages = testsupport::hostMessages(r.result.err);
      // An empty `says` demands silence from the host, while other texts only have to occur in the
      // messages. A case can therefore give just the beginning of a long message, but the text has
      // to follow the "gameshell: " prefix directly.
      if (*c.says)
        EXPECT_NE(messages.find("gameshell: " + replaced(c.says)), std::string::npos) << messages;
      else
        EXPECT_EQ(messages, "");
      // Limited to refusals because a run that goes ahead may print its script's output and more
      // than one warning, as the profile with two unknown keys does.
      if (c.status == 2) {
        EXPECT_EQ(r.result.out, "");
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
      }
    }
  }

  // GoogleTest builds a new fixture for each test, so these folders are not shared between tests,
  // though all the cases passed to one `check` use the same ones.
  TestBundle bundle;
  TempDir home, work;
};

TEST_F(HostOptionsTest, ABundleMustNameItselfInItsInfoPlist) {
  check({
      {"missing",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] { fs::remove(bundle / "Info.plist"); },
       2,
       "@BUNDLE/Info.plist: no such file (a bundle needs an Info.plist with its "
       "CFBundleIdentifier)"},
      {"not a plist",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] { writeFile(bundle / "Info.plist", "<plist><dict><key>"); },
       2,
       "@BUNDLE/Info.plist: not a property list"},
      {"an array",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] { bundle.writeInfo(platform::Value(platform::Value::Array{"com.example.test"})); },
       2,
       "@BUNDLE/Info.plist: not a dictionary"},
      {"no identifier",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] {
         // The dictionary is valid and holds another key, so the absent identifier is the one
         // reason left for a refusal.
         platform::Value info = platform::Value::Dictionary{};
         info.set("CFBundleName", "Star");
         bundle.writeInfo(info);
       },
       2,
       "@BUNDLE/Info.plist: no CFBundleIdentifier text"},
      {"empty identifier",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] { bundle.writeInfo(""); },
       2,
       "@BUNDLE/Info.plist: CFBundleIdentifier \"\" may hold"},
      {"a path",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] { bundle.writeInfo("../default"); },
       2,
       "@BUNDLE/Info.plist: CFBundleIdentifier \"../default\" may hold only letters"},
  });
  EXPECT_FALSE(fs::exists(home / "Documents"));  // refused before the home is made
  // Uses the same home as the refused cases, which shows that the folder was absent above because
  // of the refusals and not because this home could not be used.
  check({{"named", {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"}, nullptr, 0, ""}});
  EXPECT_TRUE(fs::is_directory(home / "Documents"));
}

TEST_F(HostOptionsTest, TheDefaultHomeFollowsTheXdgRuleOrIsAskedFor) {
  bundle.writeInfo("com.example.xdg");
  const std::vector<std::string> args = {"--bundle", "@BUNDLE", "--frames", "1"};
  // Hides the fixture's `Case`, since here the environment varies and the arguments do not. A bare
  // name and a name with an empty value are separate rows: "unset" has XDG_DATA_HOME alone and
  // "empty" has XDG_DATA_HOME=, and both must lead to the folder under HOME.
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* home;  // under WORK, or null: refused
  } cases[] = {
      {"XDG_DATA_HOME", {"XDG_DATA_HOME=@WORK/data", "HOME=@WORK/user"}, "data/gameshell/"},
      {"unset", {"XDG_DATA_HOME", "HOME=@WORK/user"}, "user/.local/share/gameshell/"},
      {"empty", {"XDG_DATA_HOME=", "HOME=@WORK/user"}, "user/.local/share/gameshell/"},
      {"relative", {"XDG_DATA_HOME=data", "HOME=@WORK/user"}, "user/.local/share/gameshell/"},
      {"no HOME", {"XDG_DATA_HOME", "HOME"}, nullptr},
      {"relative HOME", {"XDG_DATA_HOME=data", "HOME=user"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three rows expect the same folder under "user", so one left behind by an earlier row would
    // let a later row pass without having made anything.
    fs::remove_all(work / "data");
    fs::remove_all(work / "user");
    HostRun r = run(args, c.env);
    if (c.home) {
      EXPECT_EQ(r.result.exitCode, 0) << r.result.err;
      // For the first row this is data/gameshell/com.example.xdg/Documents under the work folder:
      // the identifier from Info.plist keeps one bundle's home apart from another's.
      EXPECT_TRUE(fs::is_directory(work / (std::string(c.home) + "com.example.xdg/Documents")));
    } else {
      EXPECT_EQ(r.result.exitCode, 2);
      EXPECT_EQ(testsupport::hostMessages(r.result.err),
                "gameshell: no home directory: HOME is not set to an absolute path; give one "
                "with --home DIR\n");
      EXPECT_EQ(r.result.out, "");
    }
  }
  // Never a folder the working directory or the temporary directory shares.
  EXPECT_FALSE(fs::exists(fs::current_path() / "data"));
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "gameshell/com.example.xdg"));
}

TEST_F(HostOptionsTest, AHomeThatCannotBeUsedGivesTheSystemsReason) {
  // A regular file where the path needs a folder makes the system answer "Not a directory", for
  // root as well, so this case needs no condition.
  writeFile(work / "file", "x");
  std::vector<Case> cases = {
      {"under a file",
       {"--bundle", "@BUNDLE", "--home", "@WORK/file/home", "--frames", "1"},
       nullptr,
       2,
       "cannot use home directory @WORK/file/home: Not a directory"},
  };
  if (geteuid() != 0) {  // root writes anywhere
    fs::create_directory(work / "locked");
    // Mode 0500 lets the owner list and enter the folder but not create anything in it, which
    // gives "Permission denied" instead of a missing path.
    chmod((work / "locked").c_str(), 0500);
    cases.push_back({"read-only",
                     {"--bundle", "@BUNDLE", "--home", "@WORK/locked", "--frames", "1"},
                     nullptr,
                     2,
                     "cannot use home directory @WORK/locked: Permission denied"});
  }
  check(cases);
}

TEST_F(HostOptionsTest, SettingsNothingReadsAndValuesTheirSettingCannotUse) {
  const std::vector<std::string> run = {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = run;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  // The returned function runs later, inside `check`, so it copies the `json` pointer. A reference
  // to the parameter would dangle by then, while the string literals it points to last for the
  // whole program.
  auto settings = [&](const char* json) { return [this, json] { bundle.writeSettings(json); }; };
  // The same mistake has two outcomes: an unknown key given with --set is refused with 2, while
  // one in settings.json is a warning and the run ends with 0. A value its setting cannot use is
  // refused from either place. The "secret" row expects "(not shown)" where the other rows quote
  // the value.
  check({
      {"unknown --set", with({"--set", "login.pageUrl=http://127.0.0.1:9/"}), nullptr, 2,
       "unknown setting login.pageUrl (see --help-settings)"},
      {"unknown in settings.json", run, settings(R"({"login.pageUrl": "x", "script.sign": "QN"})"),
       0, "@BUNDLE/settings.json: unknown setting login.pageUrl (nothing reads it; ignored)\n"},
      {"flag", with({"--set", "login.testSdk=yes"}), nullptr, 2,
       "login.testSdk: \"yes\" cannot be used; expected true or false"},
      {"flag in settings.json", run, settings(R"({"login.irm": [true]})"), 2,
       "@BUNDLE/settings.json: login.irm: expected true or false"},
      {"number", with({"--set", "http.timeoutScale=inf"}), nullptr, 2,
       "http.timeoutScale: \"inf\" cannot be used; expected a finite number from 0.001 to 1000"},
      {"number in settings.json", run, settings(R"({"director.animationInterval": 2})"), 2,
       "director.animationInterval: \"2\" cannot be used; expected a finite number from 0.001 "
       "to 1"},
      {"whole", with({"--set", "login.appID=12ab"}), nullptr, 2,
       "login.appID: \"12ab\" cannot be used; expected a whole number from 0 to "
       "9007199254740991"},
      {"url", with({"--set", "login.pageURL=ftp://127.0.0.1/sdk2/index.html"}), nullptr, 2,
       "login.pageURL: \"ftp://127.0.0.1/sdk2/index.html\" cannot be used; expected an absolute "
       "http or https URL"},
      {"relative url", with({"--set", "payment.configURL=/sdk/paysdk_callback.aspx"}), nullptr, 2,
       "payment.configURL: \"/sdk/paysdk_callback.aspx\" cannot be used"},
      {"engine", with({"--set", "webview.engine=gecko"}), nullptr, 2,
       "webview.engine: \"gecko\" cannot be used; expected headless or chromium"},
      {"secret", with({"--set", "texture.key0=CANARY-TEXTURE"}), nullptr, 2,
       "texture.key0: its value (not shown) cannot be used; expected a whole number"},
      {"usable", with({"--set", "texture.key0=0xCA9A7E31", "--set", "login.testSdk=false"}),
       nullptr, 0, ""},
  });
}

TEST_F(HostOptionsTest, DeviceProfileKeysNothingReadsAndValuesTheyCannotUse) {
  const std::vector<std::string> run = {"--bundle", "@BUNDLE",      "--home",   "@HOME",
                                        "--device", "@WORK/d.json", "--frames", "1"};
  // `check` does not reset the work folder, so every case here writes its own d.json over the one
  // before.
  auto profile = [&](const char* json) {
    return [this, json] { writeFile(work / "d.json", json); };
  };
  // The first case expects two warnings as one text. `check` puts "gameshell: " before the first
  // only, so the second spells out its own prefix, which also pins their order and that nothing
  // comes between them. The nested key is reported by its dotted path, screen.depth.
  check({
      {"unknown", run, profile(R"({"colour": "red", "screen": {"depth": 2}})"), 0,
       "@WORK/d.json: unknown device profile key colour (nothing reads it; ignored)\n"
       "gameshell: @WORK/d.json: unknown device profile key screen.depth (nothing reads it; "
       "ignored)\n"},
      {"time zone", run, profile(R"({"timeZone": "Mars/Olympus"})"), 2,
       "@WORK/d.json: timeZone: \"Mars/Olympus\" cannot be used; expected a time zone the "
       "time-zone database knows"},
      {"number", run, profile(R"({"screen": {"width": "wide"}})"), 2,
       "@WORK/d.json: screen.width: \"wide\" cannot be used; expected a number from 1 to 100000"},
      {"network", run, profile(R"({"network": {"status": "lte"}})"), 2,
       "@WORK/d.json: network.status: \"lte\" cannot be used; expected wifi, cellular or none"},
      {"usable", run,
       profile(
           R"({"timeZone": "Asia/Shanghai", "carrier": null, "interfaces": {"en1": "10.0.0.2"}})"),
       0, ""},
  });
}

TEST_F(HostOptionsTest, JsonErrorsSayTheLineAndColumn) {
  // Lines and columns count from 1. In settings.json "oops" follows two spaces on the third line,
  // hence 3:3. In the profile the brace after the trailing comma is the 24th character, hence
  // 1:24. The last case is valid JSON of the wrong kind, so its message has no position.
  check({
      {"settings.json",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] { bundle.writeSettings("{\n  \"script.sign\": \"QN\",\n  oops\n}"); },
       2,
       "@BUNDLE/settings.json:3:3: Missing a name for object member.\n"},
      {"device profile",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--device", "@WORK/d.json", "--frames", "1"},
       [&] { writeFile(work / "d.json", "{\"screen\": {\"width\": 1,}}"); },
       2,
       "@WORK/d.json:1:24: Missing a name for object member.\n"},
      {"not an object",
       {"--bundle", "@BUNDLE", "--home", "@HOME", "--frames", "1"},
       [&] { bundle.writeSettings("[]"); },
       2,
       "@BUNDLE/settings.json: not a JSON object\n"},
  });
}

TEST_F(HostOptionsTest, ConventionalCommandLine) {
  check({
      {"--opt=value",
       {"--bundle=@BUNDLE", "--home=@HOME", "--frames=1", "--set=script.sign=QN"},
       nullptr,
       0,
       ""},
      {"positional",
       {"@BUNDLE", "--home", "@HOME"},
       nullptr,
       2,
       "unexpected argument @BUNDLE (use --bundle DIR"},
      {"unknown", {"--bundle", "@BUNDLE", "--bogus", "1"}, nullptr, 2, "unknown option --bogus\n"},
      {"value on a switch",
       {"--bundle", "@BUNDLE", "--trace=yes"},
       nullptr,
       2,
       "--trace takes no value\n"},
      {"missing value", {"--bundle", "@BUNDLE", "--home"}, nullptr, 2, "--home needs DIR\n"},
  });
  // Mixes the joined and the separate form of an option in one command and looks at the script's
  // output, which shows that the bundle was really found and run.
  HostRun r = run({"--bundle=@BUNDLE", "--home", "@HOME", "--frames=1"});
  EXPECT_EQ(r.output, std::vector<std::string>{"up"});

  r = run({"--version"});
  EXPECT_EQ(r.result.exitCode, 0);
  // `regex_match` has to cover the whole output, so the version line must be the only one. The
  // commit can be any text without spaces or parentheses, which keeps the test independent of the
  // checkout.
  EXPECT_TRUE(std::regex_match(
      r.result.out, std::regex("gameshell " GS_PROJECT_VERSION " \\(commit [^ ()]+\\)\n")))
      << r.result.out;
}

// Every option with its argument and a default or a meaning; every setting of the table.
TEST_F(HostOptionsTest, HelpListsEveryOptionAndEverySetting) {
  HostRun help = run({"--help"});
  EXPECT_EQ(help.result.exitCode, 0);
  for (const char* option :
       {"--bundle DIR", "--home DIR", "--device FILE", "--set KEY=VALUE", "--frames N",
        "--seconds S", "--events FILE|-", "--virtual-time", "--trace", "--screenshot DIR",
        "--dump-skeleton FILE", "--atlas FILE", "--scale S", "--help-settings", "--version"}) {
    // The newline and indent before the option and the space after it make the option open its own
    // line and be followed by something, so a mention in the middle of another option's
    // description does not count.
    EXPECT_NE(help.result.out.find("\n  " + std::string(option) + " "), std::string::npos)
        << option << "\n"
        << help.result.out;
  }
  HostRun settings = run({"--help-settings"});
  EXPECT_EQ(settings.result.exitCode, 0);
  for (const auto& row : platform::kSettingRows) {
    EXPECT_NE(settings.result.out.find(std::string(row.key) + "\n    " + std::string(row.meaning)),
              std::string::npos)
        << row.key;
    // An empty fallback would be found in any text, and "0" occurs in the numeric ranges that the
    // settings are described with, so neither can show whether a secret leaked into the help.
    if (row.secret && !row.fallback.empty() && row.fallback != "0") {
      EXPECT_EQ(settings.result.out.find(std::string(row.fallback)), std::string::npos) << row.key;
    }
  }
}

}  // namespace
