// End-to-end runs of the host program on small bundles written to a temp dir.
#include <gtest/gtest.h>

#include "engine/xxtea.h"
#include "support/TestSupport.h"

using testsupport::runGameshell;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Runs the gameshell program on throwaway bundles and judges it from outside, by exit code,
// standard output and standard error. A fixture test gets fresh bundle and home folders, usually
// writes an entry script and perhaps an events file, and starts the program through args, which
// adds the folders and the virtual clock. Where order matters, trace lines and the lines printed
// by listener scripts are compared by position. Tests about signals and endless input build their
// own command lines and run on the real clock. The dump test at the end needs no bundle.
class HostTest : public ::testing::Test {
 protected:
  void writeMain(const std::string& code) { writeFile(bundle / "src/main.lua", code); }
  std::vector<std::string> args(std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"--bundle", bundle.path().string(), "--home",
                                  home.path().string(), "--virtual-time"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Index of the first line containing `text`, or -1.
  static int lineOf(const std::string& out, const std::string& text) {
    size_t pos = out.find(text);
    if (pos == std::string::npos) return -1;
    return static_cast<int>(std::count(out.begin(), out.begin() + static_cast<long>(pos), '\n'));
  }
  TempDir bundle;
  TempDir home;
};

TEST_F(HostTest, EntryScriptRunsAfterEveryRegistrationWithTheKeySet) {
  // Script text counts as encrypted when it starts with "QN"; the rest is the XXTEA output. The
  // require below can only return 'decrypted' if the key was set before the entry script ran.
  writeFile(bundle / "src/secret.lua",
            "QN" + cocos2d::xxteaEncrypt("return 'decrypted'", "RBmistval"));
  writeMain(R"(
    print("hash", type(hash))
    print("SystemUtil", type(SystemUtil))
    print("lpeg", type(lpeg))
    print("schema.core", type(package.loaded["schema.core"]))
    print("secret", require("src.secret"))
  )");
  auto r = runGameshell(args({"--frames", "5"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Lua's print puts a tab between its arguments, hence the \t in these expectations.
  EXPECT_NE(r.out.find("hash\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SystemUtil\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lpeg\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("schema.core\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("secret\tdecrypted"), std::string::npos) << r.out;
}

TEST_F(HostTest, OsExitEndsTheProcessWithItsCode) {
  writeMain("print('before'); os.exit(3)");
  auto r = runGameshell(args({"--frames", "5"}));
  EXPECT_EQ(r.exitCode, 3);
  // An exact match shows that output printed before os.exit is not lost, and that nothing else
  // reaches standard output without --trace.
  EXPECT_EQ(r.out, "before\n");
}

TEST_F(HostTest, EntryScriptFoundAsLuacOrEncrypted) {
  // The file holds plain source under the .luac name, and there is no main.lua yet, so the name
  // alone is what gets tested here.
  writeFile(bundle / "src/main.luac", "print('from luac')");
  auto r = runGameshell(args({"--frames", "1"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "from luac\n");

  // main.luac is still in the bundle, so this output also shows that main.lua is preferred when
  // both exist.
  writeMain("QN" + cocos2d::xxteaEncrypt("print('from encrypted')", "RBmistval"));
  r = runGameshell(args({"--frames", "1"}));
  EXPECT_EQ(r.out, "from encrypted\n");

  // The key is a setting.
  writeMain("QN" + cocos2d::xxteaEncrypt("print('other key')", "abc"));
  r = runGameshell(args({"--frames", "1", "--set", "script.key=abc"}));
  EXPECT_EQ(r.out, "other key\n");
}

TEST_F(HostTest, MissingOrFailingEntryScriptStillRunsTheFrameLoop) {
  // Nothing has been written to the bundle yet, so this run has no entry script at all.
  auto r = runGameshell(args({"--frames", "3", "--trace"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("trace: launched"), std::string::npos);
  writeMain("error('broken script')");
  r = runGameshell(args({"--frames", "3"}));
  // A script error is reported on standard error but does not change the exit code; the frame
  // limit still ends the run normally.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("broken script"), std::string::npos);
}

// Prints a line for each of these events, which lets tests place script reactions among the host's
// trace lines. The relay tests rely on OnSuccess arriving as pay_success, OnGiveUp as pay_give_up
// and LoginDataRefesh as login_data_refesh.
const char kListeners[] = R"(
  local d = cc.Director:getInstance():getEventDispatcher()
  for _, n in ipairs({"event_come_to_background", "event_come_to_foreground", "pay_give_up",
                      "pay_success", "login_data_refesh"}) do
    d:addCustomEventListener(n, function(e) print("listener " .. e:getEventName()) end)
  end
)";

TEST_F(HostTest, LifecycleOrder) {
  writeMain(kListeners);
  writeFile(bundle / "events.txt", "wait 0.1\nbackground\nwait 0.1\nforeground\nwait 0.1\nquit\n");
  auto r = runGameshell(args({"--trace", "--events", (bundle / "events.txt").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& o = r.out;
  int bgListener = lineOf(o, "listener event_come_to_background");
  ASSERT_GE(bgListener, 0) << o;
  // From here the checks form a chain: listener, stopAnimation, pauseBackgroundMusic. As the first
  // position is known to be 0 or more, each "less than" also proves that the next line exists.
  EXPECT_LT(bgListener, lineOf(o, "trace: stopAnimation"));
  EXPECT_LT(lineOf(o, "trace: stopAnimation"), lineOf(o, "trace: pauseBackgroundMusic"));
  int hook = lineOf(o, "trace: payment-foreground-hook");
  int fgListener = lineOf(o, "listener event_come_to_foreground");
  ASSERT_GE(hook, 0) << o;
  // Coming back runs the payment hook before scripts hear of the foreground, and only then
  // restarts animation and music.
  EXPECT_LT(hook, fgListener);
  EXPECT_LT(fgListener, lineOf(o, "trace: startAnimation"));
  EXPECT_LT(lineOf(o, "trace: startAnimation"), lineOf(o, "trace: resumeBackgroundMusic"));
}

TEST_F(HostTest, ResignActiveHoldsRelayedEventsUntilBecomeActive) {
  writeMain(kListeners);
  writeFile(bundle / "events.txt",
            "wait 0.1\nresign-active\nrelay OnGiveUp\nrelay OnSuccess\nwait 0.5\n"
            "relay LoginDataRefesh\nbecome-active\nwait 0.2\nquit\n");
  auto r = runGameshell(args({"--trace", "--events", (bundle / "events.txt").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& o = r.out;
  // The launch itself ends with a resume; take the last one.
  size_t lastResume = o.rfind("trace: resume\n");
  ASSERT_NE(lastResume, std::string::npos) << o;
  // The same newline count as in lineOf, but taken at the last match instead of the first.
  int resume =
      static_cast<int>(std::count(o.begin(), o.begin() + static_cast<long>(lastResume), '\n'));
  int giveUp = lineOf(o, "listener pay_give_up");
  int success = lineOf(o, "listener pay_success");
  int login = lineOf(o, "listener login_data_refesh");
  ASSERT_GE(giveUp, 0) << o;
  // lineOf finds the first occurrence, so this also rules out an earlier delivery during the 0.5 s
  // wait. The two checks after it show that held events come out in the order they were relayed,
  // including the one sent just before become-active.
  EXPECT_GT(giveUp, resume);
  EXPECT_LT(giveUp, success);
  EXPECT_LT(success, login);
}

TEST_F(HostTest, RelayMessageIsTheRestOfTheLineVerbatim) {
  writeMain(kListeners);
  // A trailing blank makes another message, which raises nothing; a final CR is not part of it.
  writeFile(bundle / "events.txt",
            "relay OnSuccess \nrelay OnGiveUp\r\nwait 0.2\n  background  \nwait 0.1\nquit\n");
  auto r = runGameshell(args({"--events", (bundle / "events.txt").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("listener pay_success"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("listener pay_give_up"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("listener event_come_to_background"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(HostTest, BadCommandLinesAreRejected) {
  for (std::vector<std::string> a : {std::vector<std::string>{"--bogus"},
                                     {"--frames"},
                                     {"--frames", "x"},
                                     {"--set", "novalue"},
                                     {"--bundle", "/nonexistent/bundle"}}) {
    auto r = runGameshell(a);
    EXPECT_EQ(r.exitCode, 2) << a[0];
    EXPECT_NE(r.err.find("gameshell:"), std::string::npos);
  }
}

TEST_F(HostTest, SigtermEndsTheRunAsTermination) {
  writeMain("print('up')");
  auto r = testsupport::runProcess(
      "/usr/bin/timeout",
      {"--preserve-status", "-s", "TERM", "1", testsupport::gameshellBinary(), "--bundle",
       bundle.path().string(), "--home", home.path().string(), "--trace"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("trace: will-terminate"), std::string::npos) << r.out;
}

TEST_F(HostTest, SecondsLimitEndsTheRun) {
  writeMain("print('up')");
  // There is no frame limit, events file or exit in the script, so the time limit alone has to end
  // this run.
  auto r = runGameshell(args({"--seconds", "2"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "up\n");
}

}  // namespace

namespace {

TEST(HostDumpTest, DumpSkeletonPrintsJsonOrFails) {
  auto src = testsupport::sourceDir();
  auto r = runGameshell({"--dump-skeleton", (src / "demo/res/hero.skel").string(), "--atlas",
                         (src / "demo/res/hero.atlas").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A position of 0 means the output starts with the JSON object, with no message ahead of it.
  EXPECT_EQ(r.out.rfind("{", 0), 0u);
  EXPECT_NE(r.out.find("\"bones\""), std::string::npos);
  r = runGameshell({"--dump-skeleton", "/nonexistent/hero.skel", "--atlas",
                    (src / "demo/res/hero.atlas").string()});
  // An unreadable skeleton gives code 1 and leaves standard output empty, so the error text cannot
  // be mistaken for JSON.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_FALSE(r.err.empty());
  // Leaving out --atlas is a usage error, hence code 2 and not the 1 of a failed load.
  r = runGameshell({"--dump-skeleton", "x.skel"});
  EXPECT_EQ(r.exitCode, 2);
}

}  // namespace

namespace {

// The bundled demo, as the README's first command runs it (on virtual time).
TEST(DemoTest, DemoBundleRunsItsEventsToTheEnd) {
  TempDir home;
  auto src = testsupport::sourceDir();
  auto r =
      runGameshell({"--bundle", (src / "demo").string(), "--home", home.path().string(), "--events",
                    (src / "demo/events.txt").string(), "--seconds", "30", "--virtual-time"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* line :
       {"  hash         present", "  SystemUtil   present", "  schema.core  present",
        "  sk           present", "md5(gameshell) = 2d421ac3c2f35270a6a5c2c6560c8ccc",
        "event: pay_success", "event: login_data_refesh", "event: event_come_to_background",
        "event: event_come_to_foreground", "event: play_video_end"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;
}

}  // namespace
