// The whole gameshell process against two programs that run the same entry script (os.exit at
// once) in a bare LuaJIT state: one linked with LuaJIT alone, against which the goals are judged,
// and one linked with every library gameshell links, shown beside it. Wall time and each child's
// own peak memory (VmHWM at its exit). Then the idle run: gameshell on the demo bundle for some
// seconds, its CPU time against its wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "support/ChildRun.h"
#include "support/GoalReporter.h"
#include "support/Paired.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::ChildRun;
using benchsupport::median;
using benchsupport::runToExit;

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

// Each iteration launches the three programs, in an order that turns with every iteration, so
// that a busy machine weighs on all alike; ratios are the medians of each iteration's ratios.
void BM_LaunchAndExit(benchmark::State& state) {
  Fixture& f = fixture();
  const std::vector<std::vector<std::string>> programs = {
      {GS_GAMESHELL_BIN, "--bundle", f.bundle.string(), "--home", f.home.string()},
      {GS_BARE_BIN, f.script.string()},
      {GS_MINIMAL_BIN, f.script.string()}};
  std::vector<double> wall[3], peak[3], bareRatios, sameRatios;
  int untraced = 0, round = 0;
  for (auto _ : state) {
    ChildRun runs[3];
    for (int i = 0; i < 3; ++i) {
      int which = (round + i) % 3;
      runs[which] = runToExit(programs[which]);
    }
    ++round;
    for (const ChildRun& r : runs) {
      if (r.status != 0) {
        state.SkipWithError(("child exited with " + std::to_string(r.status)).c_str());
        return;
      }
    }
    state.SetIterationTime(runs[0].wall);
    for (int i = 0; i < 3; ++i) {
      wall[i].push_back(runs[i].wall);
      if (runs[i].tracedExit)
        peak[i].push_back(runs[i].peakMiB);
      else
        ++untraced;
    }
    bareRatios.push_back(runs[0].wall / runs[1].wall);
    sameRatios.push_back(runs[0].wall / runs[2].wall);
  }
  const char* names[3] = {"gameshell", "bare", "same_libs"};
  for (int i = 0; i < 3; ++i) {
    state.counters[std::string(names[i]) + "_ms"] = 1000 * median(wall[i]);
    state.counters[std::string(names[i]) + "_MiB"] = median(peak[i]);
  }
  state.counters["ratio_bare"] = median(bareRatios);
  state.counters["ratio_same_libs"] = median(sameRatios);
  state.counters["untraced_runs"] = untraced;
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
    run = runToExit(args);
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
    const std::string k = "BM_LaunchAndExit/";
    double ours = counter(k + "gameshell_ms");
    double bare = counter(k + "bare_ms");
    double same = counter(k + "same_libs_ms");
    if (ours > 0 && bare > 0 && same > 0) {
      std::printf(
          "\nlaunch and exit: gameshell against the program linked with LuaJIT alone (the goals),\n"
          "and beside it against the same program linked with gameshell's libraries:\n");
      double ratio = counter(k + "ratio_bare");
      std::printf(
          "  wall time     %.2f ms vs %.2f ms: %.2fx (median of the runs' ratios; goal at most "
          "1.5x) %s\n",
          ours, bare, ratio, verdict(ratio <= 1.5));
      std::printf("                vs %.2f ms with the same libraries: %.2fx\n", same,
                  counter(k + "ratio_same_libs"));
      double peakOurs = counter(k + "gameshell_MiB");
      double peakBare = counter(k + "bare_MiB");
      double peakSame = counter(k + "same_libs_MiB");
      double more = peakOurs - peakBare;
      std::printf(
          "  peak memory   %.2f MiB vs %.2f MiB: %+.2f MiB (own VmHWM at exit, medians; goal at "
          "most 4 MiB more) %s\n",
          peakOurs, peakBare, more, verdict(more <= 4));
      std::printf("                vs %.2f MiB with the same libraries: %+.2f MiB\n", peakSame,
                  peakOurs - peakSame);
      if (counter(k + "untraced_runs") > 0)
        std::printf("  (%.0f runs ended before their exit could be read; left out of the peaks)\n",
                    counter(k + "untraced_runs"));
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
