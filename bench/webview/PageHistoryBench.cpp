// gameshell's own peak memory (VmHWM at its exit) after its login web view has visited 100 pages
// and after it has visited 4,000, in one run: what a long session keeps of the pages it has seen
// (the page cache and the back/forward list) must stay within the cache's capacity.
//
// The demo bundle opens the login page from the simulator; the events feed, on standard input
// (read through a bounded queue, so that the feed itself keeps no more for more visits), then
// takes the login web view to distinct cacheable pages of a local server, one after the other.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/URLCache.h"
#include "sim/Simulator.h"
#include "support/GoalReporter.h"
#include "support/LocalHttpServer.h"

namespace {

namespace fs = std::filesystem;

// About the size of the simulator's login page.
constexpr size_t kPageBytes = 4700;
constexpr double kSlackMiB = 2;

fs::path makeTempDir() {
  std::string tmpl = (fs::temp_directory_path() / "gs-page-history-bench-XXXXXX").string();
  return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

std::string pagePath(int n) {
  return "/page/" + std::to_string(n) + ".html";
}

// The simulator for the login page, and a server of numbered pages, each of its own text.
struct World {
  fs::path root = makeTempDir();
  sim::Simulator simulator;
  testsupport::LocalHttpServer pages;
  std::atomic<int> served{0};
  std::string error;

  World() {
    if (!simulator.start()) {
      error = "simulator: " + simulator.error();
      return;
    }
    pages.server().Get(R"(/page/(\d+)\.html)", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
      std::string text = "<!DOCTYPE html><html><body><p>page " + req.matches[1].str() + "</p><p>";
      while (text.size() + 20 < kPageBytes) text += "0123456789abcdef ";
      text += "</p></body></html>\n";
      res.set_content(text, "text/html; charset=utf-8");
      ++served;
    });
    if (pages.start() <= 0) error = "cannot start the page server";
  }
  ~World() {
    pages.stop();
    simulator.stop();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

World& world() {
  static World w;
  return w;
}

std::optional<long> vmHWMKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return std::nullopt;
}

struct Run {
  int status = -1;
  double peakMiB = 0;
  bool readAtExit = false;
};

// Runs `args` with `events` written to its standard input (its output thrown away), reading its
// peak until it exits. Traced only to be stopped on its way out, before its memory goes, to read
// its peak there; wait4's ru_maxrss would fold in this process's own memory, shared with the
// child until it execs.
Run runWithEvents(const std::vector<std::string>& args, const std::string& events) {
  Run run;
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return run;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (spawned != 0) {
    close(in[1]);
    return run;
  }
  bool traced = ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACEEXIT) == 0;
  // The feed reads as it goes; a child that ends early closes the pipe and ends the writer.
  std::thread writer([fd = in[1], &events] {
    size_t at = 0;
    while (at < events.size()) {
      ssize_t n = write(fd, events.data() + at, events.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(fd);
  });
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) break;
    if (done == pid && WIFSTOPPED(status)) {
      int signal = 0;
      if (status >> 16 == PTRACE_EVENT_EXIT) {
        if (auto hwm = vmHWMKiB(pid)) {
          run.peakMiB = std::max(run.peakMiB, *hwm / 1024.0);
          run.readAtExit = true;
        }
      } else if (status >> 16 == 0) {
        signal = WSTOPSIG(status);  // a signal on its way to it: handed on
      }
      ptrace(PTRACE_CONT, pid, nullptr, signal);
      continue;
    }
    if (done == pid) break;
    // Until then its peak so far, in case the stop at the exit does not come.
    if (auto hwm = vmHWMKiB(pid)) run.peakMiB = std::max(run.peakMiB, *hwm / 1024.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  writer.join();
  run.readAtExit = run.readAtExit && traced;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Up to the login page, then one distinct page after another, each awaited until it has loaded.
std::string eventsFor(const World& w, int visits) {
  std::string events = "await login-page loaded\n";
  for (int i = 1; i <= visits; ++i) {
    std::string path = pagePath(i);
    events += "page-navigate " + w.pages.url(path) + "\nawait web-finish " + path + "\n";
  }
  events += "quit\n";
  return events;
}

void BM_PeakAfterVisits(benchmark::State& state, int visits) {
  World& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  fs::path home = w.root / ("home-" + std::to_string(visits));
  std::vector<std::string> args = {GS_GAMESHELL_BIN,
                                   "--bundle",
                                   GS_DEMO_DIR,
                                   "--home",
                                   home.string(),
                                   "--events",
                                   "-",
                                   "--seconds",
                                   "600",
                                   "--set",
                                   "webview.engine=headless"};
  for (const auto& a : w.simulator.setArguments()) args.push_back(a);
  std::string events = eventsFor(w, visits);
  Run run;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(home, ec);
    int before = w.served;
    auto start = std::chrono::steady_clock::now();
    run = runWithEvents(args, events);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (run.status != 0) {
      state.SkipWithError(("gameshell exited with " + std::to_string(run.status)).c_str());
      return;
    }
    if (w.served - before != visits) {
      state.SkipWithError("gameshell did not visit every page");
      return;
    }
  }
  state.counters["peak_MiB"] = run.peakMiB;
  state.counters["read_at_exit"] = run.readAtExit;
}
BENCHMARK_CAPTURE(BM_PeakAfterVisits, 100, 100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakAfterVisits, 4000, 4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

class GoalReporter : public benchsupport::GoalReporter {
 public:
  void printGoals() override {
    double few = counter("BM_PeakAfterVisits/100/peak_MiB");
    double many = counter("BM_PeakAfterVisits/4000/peak_MiB");
    if (few <= 0 || many <= 0) return;
    double cacheMiB = platform::URLCache::kDefaultMemoryCapacity / (1024.0 * 1024.0);
    double bound = few + cacheMiB + kSlackMiB;
    std::printf("\ngameshell's own peak memory (VmHWM) with its login web view's visits:\n");
    std::printf("  after 100 pages %.1f MiB, after 4,000 pages %.1f MiB%s\n", few, many,
                counter("BM_PeakAfterVisits/100/read_at_exit") > 0 &&
                        counter("BM_PeakAfterVisits/4000/read_at_exit") > 0
                    ? ""
                    : " (sampled while running: the stop at the exit did not come)");
    std::printf("  bound: the 100-page peak + the page cache's %.0f MiB + %.0f MiB = %.1f MiB %s\n",
                cacheMiB, kSlackMiB, bound, verdict(many <= bound));
  }
};

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a child that ends early closes its input
  GoalReporter reporter;
  return benchsupport::runBenchmarks(argc, argv, reporter);
}
