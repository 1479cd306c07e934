// The payment log against real files in a temporary home: the level gate, ordering across
// threads, the once-a-run size check, the line form and console-only logging before set-up;
// special files and failed writes, said once and never leaving half a line.
#include "payment/VMPaymentLogger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/Dispatch.h"
#include "platform/Home.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The logger, the home, the device profile and the log sink are process-wide, so the fixture sets
// each one up before a test and resets or restores all but the home afterwards. The helpers below
// flush before they look, which lets a test log and then compare straight away.
class VMPaymentLoggerTest : public ::testing::Test {
 protected:
  // The home must be set before anything asks for the log path. The sink captures this fixture and
  // takes the mutex, because entries may come from threads other than the test's own.
  void SetUp() override {
    ASSERT_TRUE(platform::Home::current().setRoot(home.path()));
    platform::DeviceProfile::current().reset();
    VMPaymentLogger::reset();
    previous_ = platform::setLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mutex_);
      console_.emplace_back(line);
    });
  }
  // Flushing comes first, so that lines still on their way reach the sink while it is installed.
  // The old sink must be back before the fixture dies, since the installed one holds a pointer to
  // it.
  void TearDown() override {
    VMPaymentLogger::flush();
    platform::setLogSink(previous_);
    VMPaymentLogger::reset();
    platform::DeviceProfile::current().reset();
  }

  fs::path logPath() const { return platform::Home::current().documents() / "paymentlog"; }
  // The messages of the file's lines, dates stripped; checks each line's form.
  std::vector<std::string> fileMessages() {
    // Without the flush, entries logged just before this call might not be in the file yet.
    VMPaymentLogger::flush();
    std::vector<std::string> out;
    std::ifstream f(logPath());
    std::string line;
    // Date, time and three-digit milliseconds, then the message as the one captured group:
    // "2026/03/02 09:05:03:007:abc" gives "abc".
    static const std::regex dated(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}:(.*)$)");
    while (std::getline(f, line)) {
      std::smatch m;
      if (std::regex_match(line, m, dated)) {
        out.push_back(m[1]);
      } else {
        // A line without a date is kept and marked rather than dropped, so a torn line or the tail
        // of a multi-line entry shows up in the comparison.
        out.push_back("<undated>" + line);
      }
    }
    return out;
  }
  std::vector<std::string> console() {
    // Flush before taking the lock: the sink needs the same mutex, so a line delivered from
    // another thread during a flush under the lock would block.
    VMPaymentLogger::flush();
    std::lock_guard<std::mutex> lock(mutex_);
    return console_;
  }
  void clearConsole() {
    // The flush also keeps late lines of an earlier case from landing in the list after it has
    // been cleared. It stays outside the lock, as in console().
    VMPaymentLogger::flush();
    std::lock_guard<std::mutex> lock(mutex_);
    console_.clear();
  }
  // The console lines that say the file could not be written.
  std::vector<std::string> failures() {
    std::vector<std::string> out;
    // rfind with position 0 matches at the start of the line alone, so an entry that merely
    // contains the text is not counted.
    for (const auto& line : console())
      if (line.rfind("payment log:", 0) == 0) out.push_back(line);
    return out;
  }
  std::string failure(const std::string& reason) const {
    return "payment log: cannot write " + logPath().string() + ": " + reason;
  }

  testsupport::TempDir home;
  std::mutex mutex_;
  std::vector<std::string> console_;
  // The sink that was in place before SetUp, put back by TearDown.
  platform::LogSink previous_;
};

// Each operation has a threshold: debug is written up to level 0, high up to 1 and error up to 2,
// so level 1 leaves high and error. The same list is expected in the file and on the console,
// which shows that the gate applies to both.
TEST_F(VMPaymentLoggerTest, LevelGate) {
  using Op = void (*)(const char*, ...);
  // The name doubles as the logged message, so the expected lists can be compared with the output
  // directly.
  struct Entry {
    const char* name;
    Op op;
  } ops[] = {{"log", &VMPaymentLogger::log},
             {"debug", &VMPaymentLogger::logDebug},
             {"high", &VMPaymentLogger::logHigh},
             {"error", &VMPaymentLogger::logError}};
  struct Case {
    int level;
    std::vector<std::string> written;
  } cases[] = {
      {0, {"log", "debug", "high", "error"}}, {1, {"high", "error"}}, {2, {"error"}}, {3, {}},
      {-1, {"debug", "high", "error"}},  // "log" wants exactly 0
  };
  for (const auto& c : cases) {
    VMPaymentLogger::reset();
    std::error_code ec;
    // The error_code overload does not throw, whatever the state of the path.
    fs::remove(logPath(), ec);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      console_.clear();
    }
    VMPaymentLogger::setDebug(c.level, "paymentlog");
    for (const auto& e : ops) e.op("%s", e.name);
    EXPECT_EQ(fileMessages(), c.written) << "level " << c.level;
    std::vector<std::string> shown;
    // The notice that the file was created is not an entry, so it is left out before comparing.
    for (const auto& line : console())
      if (line.find("文件创建") == std::string::npos) shown.push_back(line);
    EXPECT_EQ(shown, c.written) << "level " << c.level;
  }
}

// The promise fixes the order: the second thread logs after the first thread's call has returned.
// The file must then show that order, although the calls came from different threads.
TEST_F(VMPaymentLoggerTest, EntriesKeepTheOrderOfTheirCallsAcrossThreads) {
  VMPaymentLogger::setDebug(1, "paymentlog");
  std::promise<void> firstLogged;
  std::thread a([&] {
    VMPaymentLogger::logHigh("first %d", 1);
    firstLogged.set_value();
  });
  std::thread b([&] {
    firstLogged.get_future().wait();
    VMPaymentLogger::logError("second\nline");
  });
  a.join();
  b.join();
  // A line break inside an entry stays inside its line; only the first part is dated.
  EXPECT_EQ(fileMessages(), (std::vector<std::string>{"first 1", "second", "<undated>line"}));
}

// Four threads with 200 entries each give 800 lines. Threads may interleave freely, but within one
// thread the numbers must rise without a gap.
TEST_F(VMPaymentLoggerTest, ManyEntriesFromSeveralThreadsEachOnItsOwnLine) {
  VMPaymentLogger::setDebug(1, "paymentlog");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) VMPaymentLogger::logHigh("t%d-%03d", t, i);
    });
  for (auto& t : threads) t.join();
  auto lines = fileMessages();
  ASSERT_EQ(lines.size(), 800u);
  // The number expected next from each thread. A line that is lost, doubled, torn or out of order
  // fails the comparison with it.
  std::vector<int> next(4, 0);
  for (const auto& l : lines) {
    // The digit after the "t" is the thread: "t2-017" gives 2.
    int t = l[1] - '0';
    ASSERT_EQ(l, platform::format("t%d-%03d", t, next[t])) << "out of order or torn";
    ++next[t];
  }
}

// The limit is inclusive: a file of exactly kMaxFileSize bytes is kept and grows, while one byte
// more makes the next set-up drop it, so that just the new entry remains.
TEST_F(VMPaymentLoggerTest, OversizedFileIsDroppedAtTheFirstSetUpOfARunOnly) {
  struct Case {
    int64_t size;
    bool kept;
  } cases[] = {{VMPaymentLogger::kMaxFileSize, true}, {VMPaymentLogger::kMaxFileSize + 1, false}};
  for (const auto& c : cases) {
    // The reset starts a new run as far as the logger is concerned, so the setDebug below checks
    // the size again.
    VMPaymentLogger::reset();
    testsupport::writeFile(logPath(), std::string(static_cast<size_t>(c.size), 'x'));
    VMPaymentLogger::setDebug(1, "paymentlog");
    VMPaymentLogger::logHigh("next");
    VMPaymentLogger::flush();
    auto size = VMPaymentLogger::fileSizeAtPath(logPath().string());
    auto lines = fileMessages();
    if (c.kept) {
      // The kept file is one long run of "x" without a line break, so the new entry joins that
      // line and growth is checked instead of the messages.
      EXPECT_GT(size, c.size) << c.size;
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{"next"}) << c.size;
    }
  }
  // Grown past the limit later in the run: kept until the next run.
  testsupport::writeFile(logPath(), std::string(VMPaymentLogger::kMaxFileSize + 10, 'x'));
  // There is no reset before this call, so it is a later set-up within the same run and the
  // oversized file stays.
  VMPaymentLogger::setDebug(1, "paymentlog");
  VMPaymentLogger::logHigh("still here");
  VMPaymentLogger::flush();
  EXPECT_GT(VMPaymentLogger::fileSizeAtPath(logPath().string()), VMPaymentLogger::kMaxFileSize);
}

// An entry logged before a name is set goes to the console alone. It is not caught up on later:
// once the name is there, the file holds "late" and nothing else.
TEST_F(VMPaymentLoggerTest, NoFileBeforeANameIsSetThenTheFirstEntryCreatesIt) {
  VMPaymentLogger::logHigh("early");
  VMPaymentLogger::flush();
  EXPECT_TRUE(fs::is_empty(platform::Home::current().documents()));
  EXPECT_EQ(console(), std::vector<std::string>{"early"});

  VMPaymentLogger::setDebug(1, "paymentlog");
  VMPaymentLogger::logHigh("late");
  EXPECT_EQ(fileMessages(), std::vector<std::string>{"late"});
  // The console copy comes first, then the line that creates the file.
  EXPECT_EQ(console(),
            (std::vector<std::string>{"early", "late", "文件创建成功: " + logPath().string()}));
  EXPECT_EQ(VMPaymentLogger::sharedInstance().logFile(), "paymentlog");
  EXPECT_EQ(VMPaymentLogger::sharedInstance().logLevel(), 1);
  // Order texts and user ids: the user's own.
  EXPECT_EQ(fs::status(logPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// The entry is lost to the file but still shown, and the directory in its place is neither removed
// nor replaced.
TEST_F(VMPaymentLoggerTest, UnwritableFileLosesTheLineButNotTheConsoleCopy) {
  fs::create_directories(logPath());  // a directory where the file should be
  VMPaymentLogger::setDebug(1, "paymentlog");
  VMPaymentLogger::logError("kept on the console");
  auto shown = console();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "kept on the console"), shown.end());
  EXPECT_TRUE(fs::is_directory(logPath()));
}

// Each case puts something unwritable at the log path, logs two entries and expects both on the
// console with a single failure line between them. The cases share one home, so each pass has to
// undo what it made before the next begins.
TEST_F(VMPaymentLoggerTest, OnlyARegularFileIsWrittenAndAnythingElseIsSaidOnce) {
  fs::path docs = platform::Home::current().documents();
  fs::path elsewhere = home / "elsewhere";
  // Open in the case of the FIFO with a reader and -1 otherwise, which also tells the loop whether
  // there is anything to read and close.
  int reader = -1;
  struct Case {
    const char* name;
    std::function<void()> make;
    // A string of its own, because strerror may reuse its buffer on the next call.
    std::string reason;
    bool asRoot = true;  // root writes into a read-only folder all the same
  } cases[] = {
      {"a FIFO with no reader", [&] { ASSERT_EQ(mkfifo(logPath().c_str(), 0600), 0); },
       "not a regular file"},
      {"a FIFO with a reader",
       [&] {
         ASSERT_EQ(mkfifo(logPath().c_str(), 0600), 0);
         // O_NONBLOCK lets the open return at once although nobody has the FIFO open for writing;
         // a plain read-only open would wait for a writer.
         reader = ::open(logPath().c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(reader, 0);
       },
       "not a regular file"},
      {"a link to a file",
       [&] {
         testsupport::writeFile(elsewhere, "");
         fs::create_symlink(elsewhere, logPath());
       },
       "is a symbolic link"},
      {"a link to /dev/full", [&] { fs::create_symlink("/dev/full", logPath()); },
       "is a symbolic link"},
      {"a directory", [&] { fs::create_directory(logPath()); }, std::strerror(EISDIR)},
      {"a read-only folder",
       [&] { fs::permissions(docs, fs::perms::owner_read | fs::perms::owner_exec); },
       std::strerror(EACCES), false},
  };
  for (const auto& c : cases) {
    if (!c.asRoot && geteuid() == 0) continue;
    // The failure is said once per run, so without a reset the second case would say nothing.
    VMPaymentLogger::reset();
    clearConsole();
    c.make();
    VMPaymentLogger::setDebug(1, "paymentlog");
    VMPaymentLogger::logHigh("one");
    VMPaymentLogger::logError("two");
    auto shown = console();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "one"), shown.end()) << c.name;
    EXPECT_NE(std::find(shown.begin(), shown.end(), "two"), shown.end()) << c.name;
    EXPECT_EQ(failures(), std::vector<std::string>{failure(c.reason)}) << c.name;
    if (reader >= 0) {
      char byte;
      // An empty FIFO gives 0 when no writer has it open and -1 when one has. A result of 1 would
      // mean that a byte of the log went in.
      EXPECT_LE(::read(reader, &byte, 1), 0) << c.name << ": written into the FIFO";
      ::close(reader);
      reader = -1;
    }
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(fs::file_size(elsewhere), 0u) << c.name << ": written through the link";
    }
    // Permissions come back first, since nothing can be deleted from the folder while it is
    // read-only. remove_all then takes away a link itself and not its target, so the target is
    // removed separately.
    fs::permissions(docs, fs::perms::owner_all);
    fs::remove_all(logPath());
    fs::remove(elsewhere);
  }
}

// Sets a file size limit for this process (a full disk as the log sees it: writes stop short,
// then fail), and puts it back when done.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process when a write passes the limit. It is ignored before the
  // limit drops, so that the write fails with EFBIG instead. The soft limit alone is lowered; with
  // the hard limit untouched, an unprivileged process can raise it again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  // The limit goes back before the signal's old handling, so there is no moment with the low limit
  // and a deadly signal.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would restore the limit and the signal handling a second time, possibly in the middle
  // of another object's life.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// The existing line is 32 bytes, so the limits are 42 and 32. With 42, the first ten bytes of a
// new line fit, which is just its date, and then the write stops. Those bytes must be gone
// afterwards: the file is compared byte for byte with what it held before.
TEST_F(VMPaymentLoggerTest, AFailedWriteIsSaidOncePerRunAndNeverLeavesHalfALine) {
  const std::string before = "2026/03/02 09:05:03:007:earlier\n";
  const std::string tooLarge = failure(std::strerror(EFBIG));
  struct Case {
    const char* name;
    // Added to the size of the existing line to get the limit.
    size_t room;  // bytes the file may still grow by
  } cases[] = {{"room for part of a line", 10}, {"no room at all", 0}};
  for (const auto& c : cases) {
    VMPaymentLogger::reset();
    clearConsole();
    testsupport::writeFile(logPath(), before);
    VMPaymentLogger::setDebug(1, "paymentlog");
    {
      FileSizeLimit full(before.size() + c.room);
      VMPaymentLogger::logHigh("a line longer than the room that is left");
      VMPaymentLogger::logHigh("and a second one");
      // The flush has to happen inside this scope. Otherwise the entries might be written after
      // the limit has been lifted and would succeed.
      VMPaymentLogger::flush();
    }
    EXPECT_EQ(testsupport::readFile(logPath()), before) << c.name;
    EXPECT_EQ(failures(), std::vector<std::string>{tooLarge}) << c.name;
    // Room again: lines are written, and the run has said its failure already.
    VMPaymentLogger::logHigh("fits");
    EXPECT_EQ(fileMessages(), (std::vector<std::string>{"earlier", "fits"})) << c.name;
    EXPECT_EQ(failures(), std::vector<std::string>{tooLarge}) << c.name;
  }
}

// The first entry hangs in the write function and the second waits behind it. stopWorkers must
// still return, because the child prints "stopped" and exits with 0 after that call. _Exit then
// leaves without running destructors or exit handlers.
TEST_F(VMPaymentLoggerTest, TheProcessEndDoesNotWaitForAStuckWrite) {
  // The "threadsafe" style runs the test program afresh for the child instead of going on from a
  // bare fork, which suits code with worker threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        VMPaymentLogger::setDebug(1, "paymentlog");
        VMPaymentLogger::setWriteFunction([](int, const void*, size_t) -> ssize_t {
          // pause() returns after a handled signal, hence the loop.
          for (;;) pause();  // a write that never comes back
        });
        VMPaymentLogger::logHigh("stuck");
        VMPaymentLogger::logHigh("behind it");
        platform::stopWorkers();  // the process's end
        std::fputs("stopped\n", stderr);
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "stopped");
}

TEST_F(VMPaymentLoggerTest, LineForm) {
  using namespace std::chrono;
  // 2 March 2026 01:05:03.007 UTC.
  auto when = sys_days{} + days(20514) + hours(1) + minutes(5) + seconds(3) + milliseconds(7);
  struct Case {
    const char* zone;
    const char* line;
  } cases[] = {
      {"Asia/Shanghai", "2026/03/02 09:05:03:007:abc\n"},
      {"UTC", "2026/03/02 01:05:03:007:abc\n"},
      {"America/Los_Angeles", "2026/03/01 17:05:03:007:abc\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(VMPaymentLogger::lineFor(when, c.zone, "abc"), c.line);
  // Summer time: New York is four hours behind UTC in July.
  auto july = sys_days{} + days(20636) + hours(12);  // 2026-07-02 12:00 UTC
  EXPECT_EQ(VMPaymentLogger::lineFor(july, "America/New_York", "x"), "2026/07/02 08:00:00:000:x\n");
}

// The fields have fixed widths and run from year to millisecond, so comparing lines as text
// compares their times. That allows a range check without knowing the exact moment the logger
// used.
TEST_F(VMPaymentLoggerTest, FileLinesUseTheDeviceProfilesTimeZone) {
  auto zone = platform::parseJson(R"({"timeZone": "Pacific/Kiritimati"})");
  platform::DeviceProfile::current().merge(*zone);
  VMPaymentLogger::setDebug(1, "paymentlog");
  auto before = std::chrono::system_clock::now();
  VMPaymentLogger::logHigh("dated");
  VMPaymentLogger::flush();
  auto after = std::chrono::system_clock::now();
  // The whole file is read, line break included, because lineFor ends its line with one too.
  std::string line = testsupport::readFile(logPath());
  // The line's date lies between the two moments, both read in the profile's zone (+14:00).
  EXPECT_GE(line, VMPaymentLogger::lineFor(before, "Pacific/Kiritimati", "dated"));
  EXPECT_LE(line, VMPaymentLogger::lineFor(after, "Pacific/Kiritimati", "dated"));
}

// The macro puts file name, line, class text and function name in front of the message, with no
// separator before the message itself. The expected line is counted back from the __LINE__ below
// to the macro call, so inserting or removing a line between the two breaks the test unless the
// offset changes with it.
TEST_F(VMPaymentLoggerTest, LogCallForm) {
  VMPaymentLogger::setDebug(0, "paymentlog");
  struct Caller {
    void loadPage() { VMLogHigh("VMPaymentViewController", "页面%s", "开始加载"); }
  } caller;
  caller.loadPage();
  int line = __LINE__ - 3;
  EXPECT_EQ(fileMessages(),
            std::vector<std::string>{platform::format(
                "VMPaymentLoggerTest.cpp(%d),VMPaymentViewController,loadPage页面开始加载", line)});
}

}  // namespace
