// The whole gameshell process against a minimal LuaJIT program running the same entry script
// (os.exit at once): wall time and peak memory of each child, measured with wait4. Then the idle
// run: gameshell on the demo bundle for some seconds, its CPU time against its wall time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "support/GoalReporter.h"
#include "support/Spawn.h"

namespace {

namespace fs = std::filesystem;

struct ChildRun {
  double wall = 0;       // seconds
  double cpu = 0;        // user + system seconds
  double maxRssMiB = 0;  // peak resident set
  int status = -1;
};

// Runs argv with its output thrown away and waits for it with wait4 for its usage figures.
ChildRun runChild(const std::vector<std::string>& args) {
  ChildRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = benchsupport::spawnSilently(args);
  if (pid < 0) return run;
  struct rusage usage {};
  int status = 0;
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.maxRssMiB = usage.ru_maxrss / 1024.0;  // KiB on Linux
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A bundle like the demo's whose entry script exits at once, and a home for its runs.
struct Fixture {
  fs::path root;
  fs::path bundle;
  fs::path home;
  fs::path script;
  Fixture() {
    std::string tmpl = (fs::temp_directory_path() / "gs-process-bench-XXXXXX").string();
    root = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
    bundle = root / "bundle";
    home = root / "home";
    fs::create_directories(bundle);
    for (const char* name : {"Info.plist", "config.json", "settings.json"})
      fs::copy_file(fs::path(GS_DEMO_DIR) / name, bundle / name);
    script = bundle / "src" / "main.lua";
    writeText(script, "os.exit(0)\n");
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each iteration launches both programs, one after the other, so that a busy machine weighs on
// both alike; the ratio is taken between medians, as a few launches come out slow.
void BM_LaunchAndExit(benchmark::State& state) {
  Fixture& f = fixture();
  const std::vector<std::string> ours = {GS_GAMESHELL_BIN, "--bundle", f.bundle.string(), "--home",
                                         f.home.string()};
  const std::vector<std::string> peer = {GS_MINIMAL_BIN, f.script.string()};
  std::vector<double> oursWall, peerWall;
  double oursPeak = 0, peerPeak = 0;
  for (auto _ : state) {
    ChildRun a = runChild(ours);
    ChildRun b = runChild(peer);
    if (a.status != 0 || b.status != 0) {
      state.SkipWithError(
          ("child exited with " + std::to_string(a.status ? a.status : b.status)).c_str());
      return;
    }
    state.SetIterationTime(a.wall);
    oursWall.push_back(a.wall);
    peerWall.push_back(b.wall);
    oursPeak = std::max(oursPeak, a.maxRssMiB);
    peerPeak = std::max(peerPeak, b.maxRssMiB);
  }
  state.counters["gameshell_ms"] = 1000 * median(oursWall);
  state.counters["minimal_ms"] = 1000 * median(peerWall);
  state.counters["gameshell_MiB"] = oursPeak;
  state.counters["minimal_MiB"] = peerPeak;
}
BENCHMARK(BM_LaunchAndExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The demo bundle left alone with nothing to do; its services point at the simulator so that
// nothing leaves this machine.
void BM_IdleDemo(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  sim::Simulator simulator;
  if (!simulator.start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  fs::path home = fixture().root / "idle-home";
  std::vector<std::string> args = {
      GS_GAMESHELL_BIN,       "--bundle", GS_DEMO_DIR, "--home", home.string(), "--seconds",
      std::to_string(seconds)};
  for (const auto& a : simulator.setArguments()) args.push_back(a);
  ChildRun run;
  for (auto _ : state) {
    run = runChild(args);
    state.SetIterationTime(run.wall);
  }
  simulator.stop();
  if (run.status != 0) {
    state.SkipWithError(("child exited with " + std::to_string(run.status)).c_str());
    return;
  }
  state.counters["cpu_s"] = run.cpu;
  state.counters["cpu_percent"] = run.wall > 0 ? 100 * run.cpu / run.wall : 0;
}
BENCHMARK(BM_IdleDemo)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints the figures against their goals once every benchmark has run.
class GoalReporter : public benchsupport::GoalReporter {
 public:
  void printGoals() override {
    std::printf("\nwhole process against the minimal LuaJIT program (same entry script):\n");
    double ours = counter("BM_LaunchAndExit/gameshell_ms");
    double peer = counter("BM_LaunchAndExit/minimal_ms");
    if (ours > 0 && peer > 0) {
      double ratio = ours / peer;
      std::printf("  wall time     %.2f ms vs %.2f ms (medians): %.2fx (goal at most 1.5x) %s\n",
                  ours, peer, ratio, verdict(ratio <= 1.5));
    }
    double rssOurs = counter("BM_LaunchAndExit/gameshell_MiB");
    double rssPeer = counter("BM_LaunchAndExit/minimal_MiB");
    if (rssOurs > 0 && rssPeer > 0) {
      double more = rssOurs - rssPeer;
      std::printf("  peak memory   %.2f MiB vs %.2f MiB: %+.2f MiB (goal at most 4 MiB more) %s\n",
                  rssOurs, rssPeer, more, verdict(more <= 4));
    }
    if (reported("BM_IdleDemo/cpu_percent")) {
      double percent = counter("BM_IdleDemo/cpu_percent");
      std::printf("  idle demo run %.2f %% of one core (%.3f s CPU; goal under 2 %%) %s\n", percent,
                  counter("BM_IdleDemo/cpu_s"), verdict(percent < 2));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  GoalReporter reporter;
  return benchsupport::runBenchmarks(argc, argv, reporter);
}
