// gameshell's own peak memory (VmHWM at its exit) after its login web view has visited 100 pages
// and after it has visited 4,000, in one run: what a long session keeps of the pages it has seen
// (the page cache and the back/forward list) must stay within the cache's capacity.
//
// The demo bundle opens the login page from the simulator; the events feed, on standard input
// (read through a bounded queue, so that the feed itself keeps no more for more visits), then
// takes the login web view to distinct cacheable pages of a local server, one after the other.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/NSURLCache.h"
#include "sim/Simulator.h"
#include "support/ChildRun.h"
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
  benchsupport::ChildRun run;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(home, ec);
    int before = w.served;
    auto start = std::chrono::steady_clock::now();
    run = benchsupport::runToExit(args, {}, events);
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
  state.counters["read_at_exit"] = run.tracedExit;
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
    double cacheMiB = platform::NSURLCache::kDefaultMemoryCapacity / (1024.0 * 1024.0);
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
  GoalReporter reporter;
  return benchsupport::runBenchmarks(argc, argv, reporter);
}
