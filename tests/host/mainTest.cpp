// End-to-end runs of the host program on small bundles written to a temp dir.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/xxtea.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

using testsupport::runGameshell;
using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

namespace {

// Runs the binary on a bundle and home of the test's own. `args` puts runs on the virtual clock,
// so waits in an events file need not take real time. The tests that depend on real time build
// their command line themselves.
class mainTest : public ::testing::Test {
 protected:
  // Overwrites the script, so one test can go through several scripts in the same bundle. Until it
  // is called the bundle has no entry script, which the missing-script test relies on.
  void writeMain(const std::string& code) { writeFile(bundle / "src/main.lua", code); }
  std::vector<std::string> args(std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"--bundle", bundle.path().string(), "--home",
                                  home.path().string(), "--virtual-time"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  // Index of the first line containing `text`, or -1.
  static int lineOf(const std::string& out, const std::string& text) {
    // Counts the newlines before the match, so lines are numbered from 0: in "a\nb\n" the text "b"
    // is at offset 2 with one newline before it and gives 1. Since absent text gives -1, a test
    // that compares positions must first check that the earliest one is not negative.
    size_t pos = out.find(text);
    if (pos == std::string::npos) return -1;
    return static_cast<int>(std::count(out.begin(), out.begin() + static_cast<long>(pos), '\n'));
  }
  TestBundle bundle;
  TempDir home;
};

TEST_F(mainTest, EntryScriptRunsAfterEveryRegistrationWithTheKeySet) {
  // The file is the sign in plain text followed by the XXTEA ciphertext of the script. Nothing in
  // the arguments gives a key, so `require` can return "decrypted" only if the host's default key
  // was set before the entry script ran.
  writeFile(bundle / "src/secret.lua",
            "QN" + cocos2d::xxteaEncrypt("return 'decrypted'", "RBmistval"));
  // Lua's `print` puts a tab between its arguments, hence the tabs in the expected lines.
  // schema.core is looked up in package.loaded, not required, so it must be loaded before the
  // script begins.
  writeMain(R"(
    print("hash", type(hash))
    print("SystemUtil", type(SystemUtil))
    print("lpeg", type(lpeg))
    print("schema.core", type(package.loaded["schema.core"]))
    print("secret", require("src.secret"))
  )");
  auto r = runGameshell(args({"--frames", "5"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("hash\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SystemUtil\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lpeg\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("schema.core\ttable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("secret\tdecrypted"), std::string::npos) << r.out;
}

TEST_F(mainTest, OsExitEndsTheProcessWithItsCode) {
  writeMain("print('before'); os.exit(3)");
  auto r = runGameshell(args({"--frames", "5"}));
  EXPECT_EQ(r.exitCode, 3);
  // The output printed before os.exit must still arrive: the pipe to the test is not a terminal,
  // so text left in a buffer would be lost if the process ended without flushing it.
  EXPECT_EQ(r.out, "before\n");
}

// A script holding listeners and scheduled functions, for every way out of the run.
const char kHolder[] = R"(
  local d = cc.Director:getInstance()
  d:getEventDispatcher():addCustomEventListener("pay_success", function() end)
  local frames = 0
  d:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 and EXIT then os.exit(EXIT) end
  end, 0, false)
  print('up')
)";

TEST_F(mainTest, EveryWayOutEndsCleanlyWhileScriptsHoldListeners) {
  // On the virtual clock this quits after half a second of simulated time, the third way out
  // beside the frame and seconds limits.
  writeFile(bundle / "quit.txt", "wait 0.5\nquit\n");
  struct Case {
    const char* prelude;
    std::vector<std::string> extra;
    int code;
  } cases[] = {
      {"os.exit(4)", {"--frames", "10"}, 4},
      {"os.exit(true)", {"--frames", "10"}, 0},
      {"os.exit(false)", {"--frames", "10"}, 1},
      {"EXIT = 5", {"--frames", "10"}, 5},
      {"", {"--frames", "5"}, 0},
      {"", {"--seconds", "0.5"}, 0},
      {"", {"--events", (bundle / "quit.txt").string()}, 0},
  };
  for (const auto& c : cases) {
    // os.exit at the top comes after the holder has run.
    std::string prelude = c.prelude;
    // An os.exit prelude is moved behind the holder, since at the front it would end the script
    // before a listener or scheduled function existed. An assignment such as EXIT = 5 stays in
    // front, and the scheduled function then exits on its third call. With no prelude EXIT is nil
    // and the limit or the quit event ends the run.
    bool atTop = prelude.rfind("os.exit", 0) == 0;
    writeMain((atTop ? "" : prelude + "\n") + kHolder + (atTop ? prelude : ""));
    auto r = runGameshell(args(c.extra));
    EXPECT_EQ(r.exitCode, c.code) << c.prelude << "\n" << r.err;
    // Seeing "up" exactly once proves that the holder was set up in every case, including those
    // that leave through os.exit at the top level.
    EXPECT_EQ(r.out, "up\n") << c.prelude;
  }
}

TEST_F(mainTest, EntryScriptFoundAsLuacOrEncrypted) {
  // There is no main.lua yet, so the host has to fall back to main.luac. The file holds plain
  // source text, which must load in spite of its extension.
  writeFile(bundle / "src/main.luac", "print('from luac')");
  auto r = runGameshell(args({"--frames", "1"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "from luac\n");

  writeMain("QN" + cocos2d::xxteaEncrypt("print('from encrypted')", "RBmistval"));
  r = runGameshell(args({"--frames", "1"}));
  // main.luac is still in the bundle at this point, so this line also shows that main.lua is
  // preferred when both exist.
  EXPECT_EQ(r.out, "from encrypted\n");

  // The key is a setting.
  writeMain("QN" + cocos2d::xxteaEncrypt("print('other key')", "abc"));
  r = runGameshell(args({"--frames", "1", "--set", "script.key=abc"}));
  EXPECT_EQ(r.out, "other key\n");
}

// The run goes on after the entry script fails, and then ends as a failed run.
TEST_F(mainTest, MissingOrFailingEntryScriptStillRunsTheFrameLoop) {
  // No script has been written yet. The missing file counts as one script error, just as the
  // script that raises one below, and in both cases the launch is still traced and the frames
  // still run.
  auto r = runGameshell(args({"--frames", "3", "--trace"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("trace: launched"), std::string::npos);
  EXPECT_EQ(testsupport::hostMessages(r.err), "gameshell: 1 script error(s)\n");
  writeMain("error('broken script')");
  r = runGameshell(args({"--frames", "3", "--trace"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("broken script"), std::string::npos);
  EXPECT_NE(r.out.find("trace: launched"), std::string::npos);
  EXPECT_EQ(testsupport::hostMessages(r.err), "gameshell: 1 script error(s)\n");
}

const char kListeners[] = R"(
  local d = cc.Director:getInstance():getEventDispatcher()
  for _, n in ipairs({"event_come_to_background", "event_come_to_foreground", "pay_give_up",
                      "pay_success", "login_data_refesh"}) do
    d:addCustomEventListener(n, function(e) print("listener " .. e:getEventName()) end)
  end
)";

TEST_F(mainTest, LifecycleOrder) {
  writeMain(kListeners);
  writeFile(bundle / "events.txt", "wait 0.1\nbackground\nwait 0.1\nforeground\nwait 0.1\nquit\n");
  auto r = runGameshell(args({"--trace", "--events", (bundle / "events.txt").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& o = r.out;
  int bgListener = lineOf(o, "listener event_come_to_background");
  ASSERT_GE(bgListener, 0) << o;
  // The chain of comparisons also proves that each line is there: the first index is known to be
  // at least 0, and a missing line would give -1, which cannot be greater. The same holds for the
  // foreground lines below.
  EXPECT_LT(bgListener, lineOf(o, "trace: stopAnimation"));
  EXPECT_LT(lineOf(o, "trace: stopAnimation"), lineOf(o, "trace: pauseBackgroundMusic"));
  int hook = lineOf(o, "trace: payment-foreground-hook");
  int fgListener = lineOf(o, "listener event_come_to_foreground");
  ASSERT_GE(hook, 0) << o;
  EXPECT_LT(hook, fgListener);
  EXPECT_LT(fgListener, lineOf(o, "trace: startAnimation"));
  EXPECT_LT(lineOf(o, "trace: startAnimation"), lineOf(o, "trace: resumeBackgroundMusic"));
}

TEST_F(mainTest, ResignActiveHoldsRelayedEventsUntilBecomeActive) {
  writeMain(kListeners);
  // Two messages are relayed while the app is inactive and a third just before it becomes active.
  // The wait between them gives the host time to deliver the first two too early, which the
  // comparison with the resume line would catch.
  writeFile(bundle / "events.txt",
            "wait 0.1\nresign-active\nrelay OnGiveUp\nrelay OnSuccess\nwait 0.5\n"
            "relay LoginDataRefesh\nbecome-active\nwait 0.2\nquit\n");
  auto r = runGameshell(args({"--trace", "--events", (bundle / "events.txt").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& o = r.out;
  // The launch itself ends with a resume; take the last one.
  size_t lastResume = o.rfind("trace: resume\n");
  ASSERT_NE(lastResume, std::string::npos) << o;
  // Turns the offset into a line number the way `lineOf` does, because `lineOf` itself finds the
  // first match and would return the resume of the launch.
  int resume =
      static_cast<int>(std::count(o.begin(), o.begin() + static_cast<long>(lastResume), '\n'));
  int giveUp = lineOf(o, "listener pay_give_up");
  int success = lineOf(o, "listener pay_success");
  int login = lineOf(o, "listener login_data_refesh");
  ASSERT_GE(giveUp, 0) << o;
  // All three listeners must come after the resume and in the order of their relay lines: each
  // comparison builds on the one before, so one message overtaking another fails as well.
  EXPECT_GT(giveUp, resume);
  EXPECT_LT(giveUp, success);
  EXPECT_LT(success, login);
}

TEST_F(mainTest, RelayMessageIsTheRestOfTheLineVerbatim) {
  writeMain(kListeners);
  // A trailing blank or tab makes another message, which raises nothing; a final CR is not part
  // of it. A tab after the event's name separates it as a space does.
  writeFile(bundle / "events.txt",
            "relay OnSuccess \nrelay\tOnSuccess\t\nrelay\tOnGiveUp\r\nwait\t0.2\n  background  \n"
            "wait 0.1\nquit\n");
  auto r = runGameshell(args({"--events", (bundle / "events.txt").string()}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("listener pay_success"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("listener pay_give_up"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("listener event_come_to_background"), std::string::npos) << r.out;
  // A relayed message that no listener name corresponds to is ignored without a complaint, unlike
  // an unknown event line, which makes the run fail.
  EXPECT_EQ(testsupport::hostMessages(r.err), "");
}

TEST_F(mainTest, BadCommandLinesAreRejected) {
  for (std::vector<std::string> a : {std::vector<std::string>{"--bogus"},
                                     {"--frames"},
                                     {"--frames", "x"},
                                     {"--screenshot"},
                                     {"--set", "novalue"},
                                     {"--bundle", "/nonexistent/bundle"}}) {
    // Called without `args`, so the words in the list are the entire command line and the shared
    // bundle and home options cannot hide or cause the refusal.
    auto r = runGameshell(a);
    EXPECT_EQ(r.exitCode, 2) << a[0];
    EXPECT_NE(r.err.find("gameshell:"), std::string::npos);
  }
}

TEST_F(mainTest, NumbersOutOfRangeAreRefusedBeforeTheRun) {
  writeMain("print('up')");
  const char* interval = "director.animationInterval=";
  // Each value lies outside the range or is not a number at all. 2147483648 is one more than the
  // largest count accepted below, and 1e-300 is positive but far under the smallest interval of
  // 0.001, so a plain test for "greater than zero" would let it through.
  for (std::vector<std::string> a : {
           std::vector<std::string>{"--seconds", "nan"},
           {"--seconds", "inf"},
           {"--seconds", "1e10"},
           {"--seconds", "-1"},
           {"--frames", "nan"},
           {"--frames", "1e300"},
           {"--frames", "2147483648"},
           {"--frames", "1.5"},
           {"--frames", "-1"},
           {"--set", std::string(interval) + "0"},
           {"--set", std::string(interval) + "-0.5"},
           {"--set", std::string(interval) + "nan"},
           {"--set", std::string(interval) + "1e-300"},
           {"--set", std::string(interval) + "2"},
           {"--set", std::string(interval) + "fast"},
       }) {
    auto r = runGameshell(args(a));
    EXPECT_EQ(r.exitCode, 2) << a[0] << " " << a[1];
    // A bad --set is reported under the name of the setting, while the other options are reported
    // under their own names.
    EXPECT_NE(r.err.find(a[0] == "--set" ? "director.animationInterval" : a[0]), std::string::npos)
        << r.err;
    // The script prints as soon as it runs, so empty output shows that the value was refused
    // before the run began.
    EXPECT_EQ(r.out, "") << a[1];
  }
  // The edges themselves are fine; the interval also comes from settings.json.
  writeFile(bundle / "settings.json", R"({"director.animationInterval": 0.001})");
  // Each huge limit is paired with a small one that ends the run: 1e9 seconds with 2 frames, and
  // 2147483647 frames with half a second. The last list sets no interval, so it runs on the 0.001
  // from settings.json.
  for (std::vector<std::string> a : {std::vector<std::string>{"--seconds", "1e9", "--frames", "2"},
                                     {"--frames", "2147483647", "--seconds", "0.5"},
                                     {"--frames", "2", "--set", std::string(interval) + "1"},
                                     {"--frames", "3"}}) {
    auto r = runGameshell(args(a));
    EXPECT_EQ(r.exitCode, 0) << a[1] << r.err;
    EXPECT_EQ(r.out, "up\n");
  }
  writeFile(bundle / "settings.json", R"({"director.animationInterval": 0})");
  EXPECT_EQ(runGameshell(args({"--frames", "3"})).exitCode, 2);
}

TEST_F(mainTest, UnusableInputFilesAreRefusedWithTheirReason) {
  writeMain("print('up')");
  writeFile(bundle / "profile.json", "{\"screen\": {\"width\": 320}}");
  std::string deep;
  // Builds 100000 nested objects. At 5 bytes to open a level and 1 to close it, that is 600001
  // bytes, well under the 16 MiB limit, so the file has to be refused for its depth and not for
  // its size.
  for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
  deep += "1" + std::string(100000, '}');
  writeFile(home / "deep.json", deep);
  // The cases depend on their order, because what `prepare` changes stays in place: the nested
  // settings.json is replaced by a link in the next case, and that link is removed in the last one
  // so that only Info.plist is at fault.
  struct Case {
    std::vector<std::string> extra;
    std::function<void()> prepare;
    const char* says;
  } cases[] = {
      {{"--screenshot", (bundle / "profile.json").string()}, nullptr, "not a directory"},
      {{"--screenshot", (bundle / "profile.json/shots").string()}, nullptr, "cannot create"},
      {{"--events", home.path().string()}, nullptr, "is a directory"},
      {{"--events", (home / "none.txt").string()}, nullptr, "no such file"},
      {{"--device", "/dev/zero"}, nullptr, "larger than 16 MiB"},
      {{"--device", (home / "deep.json").string()}, nullptr, "deeper"},
      {{}, [&] { writeFile(bundle / "settings.json", deep); }, "settings.json"},
      {{},
       [&] {
         std::filesystem::remove(bundle / "settings.json");
         // The link points at its own name, so opening it fails with the system's error about too
         // many levels of symbolic links. The removal has to come first, because a link cannot be
         // created over an existing file.
         std::filesystem::create_symlink("settings.json", bundle / "settings.json");
       },
       "symbolic links"},
      {{},
       [&] {
         // Removes the link itself and does not follow it, so this works even though the link
         // leads nowhere.
         std::filesystem::remove(bundle / "settings.json");
         // {"CFBundleIdentifier": "com.example\0evil"} as a binary property list.
         std::string plist = std::string("bplist00\xD1\x01\x02\x5F\x10\x12", 14) +
                             "CFBundleIdentifier" + std::string("\x5F\x10\x10", 3) +
                             std::string("com.example\0evil", 16) + "\x08\x0B\x20";
         // Runs of zero bytes are built by count, and the pieces above carry explicit lengths,
         // because a string made from a bare literal would stop at its first zero byte.
         plist += std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x03" +
                  std::string(15, '\0') + "\x33";
         writeFile(bundle / "Info.plist", plist);
       },
       "CFBundleIdentifier"},
  };
  for (const auto& c : cases) {
    if (c.prepare) c.prepare();
    std::vector<std::string> a = c.extra;
    // Bounds the run to one frame, so an input that is accepted by mistake shows up as a wrong
    // exit code and not as a hang.
    a.insert(a.end(), {"--frames", "1"});
    auto r = runGameshell(args(a));
    EXPECT_EQ(r.exitCode, 2) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.says;
  }
  // Puts back a usable Info.plist after the last case. The settings file is already gone, so the
  // run below has only good inputs and must succeed.
  bundle.writeInfo("com.example.test");
  auto r = runGameshell(args({"--device", (bundle / "profile.json").string(), "--screenshot",
                              (home / "shots/new").string(), "--frames", "1"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(home / "shots/new"));  // made with its parents
  if (geteuid() != 0) {                                            // root reads any file
    writeFile(bundle / "settings.json", "{}");
    chmod((bundle / "settings.json").c_str(), 0);
    r = runGameshell(args({"--frames", "1"}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  }
}

// A signal is delivered as termination, everything closes in order, and the status says which
// signal ended the run.
TEST_F(mainTest, SigtermEndsTheRunAsTermination) {
  writeMain("print('up')");
  for (int sig : {SIGTERM, SIGINT}) {
    // Once the run is up, so the signal meets the host's own handling.
    testsupport::RunOptions untilLaunched;
    untilLaunched.terminateOnOutput = "trace: launched";
    untilLaunched.signal = sig;
    // Neither the virtual clock nor a limit is given, so the run goes on until the signal arrives
    // and cannot end with 0 on its own.
    auto r = runGameshell(
        {"--bundle", bundle.path().string(), "--home", home.path().string(), "--trace"},
        untilLaunched);
    // Follows the shell's convention for a process ended by a signal: SIGTERM is 15 and gives 143,
    // SIGINT is 2 and gives 130.
    EXPECT_EQ(r.exitCode, 128 + sig) << r.err;
    EXPECT_NE(r.out.find("trace: will-terminate"), std::string::npos) << r.out;
    EXPECT_EQ(testsupport::hostMessages(r.err), "");
  }
}

// A writer that never stops: the limits and signals still end the run, and the reader thread
// is gone before the feed is.
TEST_F(mainTest, EndlessStandardInputStillEndsAtTheLimitOrSignal) {
  writeMain(kListeners);
  std::string gs = testsupport::gameshellBinary();
  // The paths go into a shell command, so they stand in single quotes to survive spaces.
  std::string common =
      " --bundle '" + bundle.path().string() + "' --home '" + home.path().string() + "' --events -";
  for (const std::string& pipeline : {
           // Real time: on the virtual clock, frames wait for an idle loop, which endless input
           // rarely leaves.
           "yes memory-warning | '" + gs + "'" + common + " --frames 20",
           "yes memory-warning | '" + gs + "'" + common + " --frames 20",
           "yes 'relay OnSuccess' | '" + gs + "'" + common + " --seconds 1",
       }) {
    // The shell reports the status of the last command in a pipeline, which is gameshell, so it
    // does not matter that `yes` is cut off when its reader goes away.
    auto r = testsupport::runProcess("/bin/sh", {"-c", pipeline});
    EXPECT_EQ(r.exitCode, 0) << pipeline << "\n" << r.err.substr(0, 2000);
  }
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "relay OnSuccess\n";
  auto r =
      runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(), "--events",
                    "-", "--trace"},
                   testsupport::RunOptions{.stdinText = lines,
                                           .repeatStdin = true,
                                           .terminateOnOutput = "trace: dispatch pay_success"});
  // The options name no signal, so this expects the one sent by default. It is sent once a relayed
  // event has been dispatched, which means that the feed is already being read and played.
  EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err.substr(0, 2000);
  EXPECT_NE(r.out.find("trace: will-terminate"), std::string::npos);

  // While the feed is held, the reader takes a few lines and then the writer waits.
  std::string held = "wait 1000\n";
  // The wait outlasts the one-second limit by far, so the lines after it are never played in this
  // run and would pile up in memory if the reader kept taking them.
  for (int i = 0; i < 1000; ++i) held += "memory-warning\n";
  testsupport::RunOptions endlessHeld;
  endlessHeld.stdinText = held;
  endlessHeld.repeatStdin = true;
  r = runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(), "--events",
                    "-", "--seconds", "1"},
                   endlessHeld);
  size_t taken = r.stdinTaken;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
  // One round of the text is 10 + 1000 * 15 = 15010 bytes, so 1 MiB is about 70 rounds. A reader
  // that did not stop while the feed is held would go on taking input for the whole second.
  EXPECT_LT(taken, size_t{1} << 20);
}

TEST_F(mainTest, AwaitHoldsTheFeedUntilATraceLineWithOrWithoutTrace) {
  writeMain(kListeners);
  writeFile(bundle / "events.txt",
            "await launched\nrelay OnSuccess\nawait dispatch pay_success\nbackground\n"
            "await launched\nquit\n");
  // `await` has to see trace lines even when they are not printed, so both runs must behave alike
  // and differ only in whether the trace shows up in the output.
  for (bool trace : {false, true}) {
    std::vector<std::string> a = {"--events", (bundle / "events.txt").string()};
    if (trace) a.push_back("--trace");
    auto r = runGameshell(args(a));
    ASSERT_EQ(r.exitCode, 1) << r.err;  // the second await timed out
    const std::string& o = r.out;
    // The background comes only after the relayed event was dispatched.
    int success = lineOf(o, "listener pay_success");
    ASSERT_GE(success, 0) << o;
    // Without the await in between, the background line could be played before the relayed message
    // had reached its listener.
    EXPECT_LT(success, lineOf(o, "listener event_come_to_background")) << o;
    EXPECT_EQ(trace, o.find("trace: dispatch pay_success") != std::string::npos) << o;
    // The first await finds "launched" traced before it; the second finds that line used up and
    // gives up with one line.
    EXPECT_EQ(testsupport::hostMessages(r.err),
              "gameshell: " + (bundle / "events.txt").string() +
                  ":5: await launched: no such trace line within 10 s\n");
  }
}

// Starts gameshell with its output thrown away.
std::unique_ptr<testsupport::HostProcess> spawnHost(const std::vector<std::string>& args) {
  testsupport::HostProcess::Options quiet;
  quiet.discardErrors = true;
  return std::make_unique<testsupport::HostProcess>(args, quiet);
}

// Whether the process gets blocked opening a FIFO that has no writer (its main thread waits in
// the kernel for a partner), within a bound that only a hung test reaches.
bool blockedOnAFifo(pid_t pid) {
  // 3000 rounds of 10 ms make about 30 seconds. A process that exits early or never opens the FIFO
  // gives false and so fails the caller's assertion.
  for (int i = 0; i < 3000; ++i) {
    // On Linux this file names the kernel function a process sleeps in. Either name is accepted,
    // since which of the two is shown depends on the kernel.
    std::string wchan = testsupport::readFile("/proc/" + std::to_string(pid) + "/wchan");
    if (wchan == "wait_for_partner" || wchan == "fifo_open") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// An input file that is a FIFO with no writer holds start-up, but a signal still ends the run;
// with a writer the FIFO is an events source like any file.
TEST_F(mainTest, AFifoWithNoWriterHoldsStartUpButNotASignal) {
  writeMain("print('up')");
  std::string fifo = (home / "events.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const char* option : {"--events", "--device"}) {
    for (int sig : {SIGTERM, SIGINT}) {
      auto host = spawnHost(args({option, fifo}));
      ASSERT_GT(host->pid(), 0);
      // Waiting for the block makes sure that the signal arrives during the open and not earlier
      // in start-up, where it would test something else.
      ASSERT_TRUE(blockedOnAFifo(host->pid())) << option;
      kill(host->pid(), sig);
      EXPECT_EQ(host->waitExit(30), 128 + sig) << option << " " << sig;
    }
  }
  auto host = spawnHost(args({"--events", fifo}));
  ASSERT_GT(host->pid(), 0);
  // Opening a FIFO for writing blocks until a reader has it open, so this call needs no polling
  // and returns when both sides are connected.
  int writer = open(fifo.c_str(), O_WRONLY);  // once gameshell opens it
  ASSERT_GE(writer, 0);
  const std::string lines = "wait 0.1\nquit\n";
  EXPECT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(writer);
  EXPECT_EQ(host->waitExit(30), 0);
}

// A wait takes decimal seconds only; a complaint shows at most 200 bytes of what it was given.
TEST_F(mainTest, BadLinesSayWhatIsWrongBriefly) {
  writeMain("print('up')");
  const std::string longName(1 << 20, 'x');
  struct Case {
    std::string line;
    std::string says;  // empty: no complaint
  } cases[] = {
      {"wait 0x10", "bad wait: 0x10\n"},
      {"wait inf", "bad wait: inf\n"},
      {"wait nan", "bad wait: nan\n"},
      {"wait 1e10", "bad wait: 1e10\n"},
      {"wait -1", "bad wait: -1\n"},
      {"wait 1.5.2", "bad wait: 1.5.2\n"},
      {"wait .", "bad wait: .\n"},
      {"wait 0.25", ""},
      {"wait 2e-1", ""},
      {"wait .5", ""},
      {"wait 1.", ""},
      {longName, "unknown event: " + std::string(200, 'x') + "...\n"},
      {"tap " + longName, "tap: no enabled control titled " + std::string(200, 'x') + "...\n"},
      {"network " + longName,
       "bad network: " + std::string(200, 'x') + "... (none, wifi or cellular)\n"},
  };
  // The line under test always follows a comment line, so its number is 2. This also shows that
  // comment lines are counted.
  const std::string at = "gameshell: " + (bundle / "events.txt").string() + ":2: ";
  for (const auto& c : cases) {
    writeFile(bundle / "events.txt", "# the line below\n" + c.line + "\nquit\n");
    auto r = runGameshell(args({"--events", (bundle / "events.txt").string()}));
    // Compares the whole text, so for the long names it pins the cut at exactly 200 bytes followed
    // by three dots, and rules out a second complaint.
    EXPECT_EQ(testsupport::hostMessages(r.err), c.says.empty() ? "" : at + c.says)
        << c.line.substr(0, 20);
    // A line that could not be played makes the status 1, although the quit after it is still
    // reached and the script has run normally.
    EXPECT_EQ(r.exitCode, c.says.empty() ? 0 : 1) << c.line.substr(0, 20);
    EXPECT_EQ(r.out, "up\n");
  }
}

// How a run ends, by what its events and scripts did: a line that could not be played, or a
// script error that no pcall caught, fails it (the run goes on all the same); os.exit's code
// comes before everything, then a signal, then a failure. Each complaint names its line.
TEST_F(mainTest, TheExitStatusSaysWhetherTheRunHappenedAsWritten) {
  const char* listeners = R"(
    local d = cc.Director:getInstance():getEventDispatcher()
    d:addCustomEventListener("event_come_to_background", function() print("bg") end)
    d:addCustomEventListener("event_come_to_foreground", function() error("in a listener") end)
  )";
  // EXIT is not set here: the cases put an assignment in front of this text. The events bring the
  // foreground first, so an error has already been counted when the background listener leaves
  // through os.exit.
  const char* exitOnBackground = R"(
    local d = cc.Director:getInstance():getEventDispatcher()
    d:addCustomEventListener("event_come_to_foreground", function() error("in a listener") end)
    d:addCustomEventListener("event_come_to_background", function() os.exit(EXIT) end)
  )";
  struct Case {
    const char* name;
    std::string script;  // src/main.lua
    std::string events;
    bool fromStdin;
    const char* signalOn;  // SIGTERM once this trace line comes (empty: none)
    int status;
    std::string says;  // the host's own lines; "@" stands for "gameshell: SOURCE:"
  } cases[] = {
      {"played as written", listeners,
       "background\n# a comment\n\n  memory-warning\nwait 0.1\nrelay OnSuccess\nquit\n", false, "",
       0, ""},
      {"an unknown line, then quit", "", "memory-warning\nbogus\nquit\n", false, "", 1,
       "@2: unknown event: bogus\n"},
      {"malformed lines", "",
       "open-url\nnotification [1]\ndevice-token xyz\nwait soon\nnetwork 5g\nawait\nquit\n", false,
       "", 1,
       "@1: open-url: no URL given\n@2: notification: not a JSON object\n"
       "@3: device-token: expected an even number of hexadecimal digits\n@4: bad wait: soon\n"
       "@5: bad network: 5g (none, wifi or cellular)\n@6: await needs a trace kind\n"},
      {"a kit event with nothing waiting", "", "share-result cancel\nquit\n", false, "", 1,
       "@1: share-result: no share menu is waiting for a result\n"},
      {"standard input", "", "memory-warning\n\nbogus\nquit\n", true, "", 1,
       "@3: unknown event: bogus\n"},
      {"an overlong line on standard input", "",
       "memory-warning\n" + std::string((1 << 20) + 10, 'x') + "\nmemory-warning\nquit\n", true, "",
       1, "@2: events line longer than 1048576 bytes skipped\n"},
      {"a syntax error in the entry script", "local = 1", "quit\n", false, "", 1,
       "gameshell: 1 script error(s)\n"},
      {"a run-time error in the entry script", "print('up') error('boom')", "quit\n", false, "", 1,
       "gameshell: 1 script error(s)\n"},
      {"errors in a listener", listeners, "foreground\nbackground\nforeground\nquit\n", false, "",
       1, "gameshell: 2 script error(s)\n"},
      {"an error in a scheduled function",
       "local n = 0\ncc.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
       "  n = n + 1\n  if n == 2 then error('in a scheduled function') end\nend, 0, false)",
       "wait 0.5\nquit\n", false, "", 1, "gameshell: 1 script error(s)\n"},
      {"errors a pcall caught", "pcall(error, 'caught')\nprint(pcall(require, 'src.nosuch'))",
       "quit\n", false, "", 0, ""},
      {"os.exit after failures", std::string("EXIT = 5\n") + exitOnBackground,
       "bogus\nforeground\nbackground\nquit\n", false, "", 5, "@1: unknown event: bogus\n"},
      {"os.exit(0) after failures", std::string("EXIT = 0\n") + exitOnBackground,
       "bogus\nforeground\nbackground\nquit\n", false, "", 0, "@1: unknown event: bogus\n"},
      {"a signal after failures", listeners, "bogus\nforeground\nmemory-warning\n", false,
       "purgeCachedData", 128 + SIGTERM,
       "@1: unknown event: bogus\ngameshell: 1 script error(s)\n"},
  };
  for (const auto& c : cases) {
    writeMain(c.script);
    // Written for the standard-input cases too, although those runs read the same text from "-"
    // and do not name this file.
    writeFile(bundle / "events.txt", c.events);
    std::string source = c.fromStdin ? "-" : (bundle / "events.txt").string();
    testsupport::RunOptions run;
    if (c.fromStdin) run.stdinText = c.events;
    if (*c.signalOn) run.terminateOnOutput = std::string("trace: ") + c.signalOn;
    // Tracing is on in every case, because both the line that triggers the signal and the check
    // for "launched" are trace lines.
    auto r = testsupport::readHostRun(runGameshell(args({"--events", source, "--trace"}), run));
    EXPECT_EQ(r.result.exitCode, c.status) << c.name << "\n" << r.result.err.substr(0, 2000);
    std::string says;
    // Expands the shorthand for the source in use: on standard input "@3: unknown event: bogus"
    // becomes "gameshell: -:3: unknown event: bogus". An expected text can therefore not contain a
    // literal "@".
    for (char ch : c.says) says += ch == '@' ? "gameshell: " + source + ":" : std::string(1, ch);
    // An exact comparison, so the complaints must come in the order of their lines, with the count
    // of script errors last. Where os.exit ends the run, that count is not expected at all.
    EXPECT_EQ(testsupport::hostMessages(r.result.err), says) << c.name;
    // The run went on after every failure: the start-up completed and the feed reached its end.
    EXPECT_TRUE(r.traced("launched")) << c.name;
  }
}

TEST_F(mainTest, SecondsLimitEndsTheRun) {
  writeMain("print('up')");
  // No frame limit or events are given, so the two seconds are the only thing that can end this
  // run, and reaching them counts as success.
  auto r = runGameshell(args({"--seconds", "2"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "up\n");
}

}  // namespace
