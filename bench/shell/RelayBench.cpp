// Relay throughput: messages posted from 4 threads, delivered by engine updates on this thread.
// The peer is a bare mutex-guarded vector push/swap of the same number of callables, the floor
// any queue-on-lock design pays. Then the events feed of the whole gameshell process: "relay"
// lines per second, each handed to the kits' thread and waited for, against the feed's reading
// of comment lines, which play nothing; each side less a run of the same bundle with no lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Director.h"
#include "shell/sdkutil/SDKUtilIOSImp.h"
#include "support/ChildRun.h"
#include "support/GoalReporter.h"
#include "support/Paired.h"

namespace {

constexpr int kThreads = 4;

void BM_RelayFromFourThreads(benchmark::State& state) {
  const int perThread = static_cast<int>(state.range(0));
  auto* director = cocos2d::Director::getInstance();
  director->reset();
  // A plain long is enough because the count is raised inside mainLoop, on the thread that reads
  // it. The listener holds it by reference, so the listener must not fire after this function
  // returns.
  long delivered = 0;
  director->getEventDispatcher()->addCustomEventListener(
      "pay_success", [&](cocos2d::EventCustom*) { ++delivered; });
  for (auto _ : state) {
    // Cleared before any thread starts: a count left at 40000 by the previous iteration would end
    // the wait below at once.
    delivered = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([perThread] {
        for (int i = 0; i < perThread; ++i)
          SDKUtilIOSImp::sharedInstance().sendMessage("OnSuccess");
      });
    while (delivered < static_cast<long>(kThreads) * perThread) director->mainLoop();
    // Every message has been delivered by now, so the joins wait only for the threads to finish.
    // They must still happen, since destroying a joinable std::thread terminates the program.
    for (auto& th : threads) th.join();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * perThread);
  director->reset();
}
// The argument is per thread, so an iteration moves 4 * 10000 = 40000 messages. Wall time is used
// because this thread's CPU time would leave out the posting threads.
BENCHMARK(BM_RelayFromFourThreads)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PeerLockedQueue(benchmark::State& state) {
  const int perThread = static_cast<int>(state.range(0));
  std::mutex m;
  std::vector<std::function<void()>> q;
  for (auto _ : state) {
    // The queued callables refer to this iteration's counter. Waiting for the full count leaves
    // none of them in q when the counter goes out of scope.
    std::atomic<long> delivered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, perThread] {
        for (int i = 0; i < perThread; ++i) {
          std::lock_guard<std::mutex> lock(m);
          q.push_back([&delivered] { ++delivered; });
        }
      });
    while (delivered < static_cast<long>(kThreads) * perThread) {
      std::vector<std::function<void()>> batch;
      {
        std::lock_guard<std::mutex> lock(m);
        // The swap takes the whole backlog in constant time, so posting threads are held up only
        // briefly and the callables run outside the lock. An empty batch just means another pass.
        batch.swap(q);
      }
      for (auto& f : batch) f();
    }
    for (auto& th : threads) th.join();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * perThread);
}
BENCHMARK(BM_PeerLockedQueue)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

namespace fs = std::filesystem;

constexpr int kFeedLines = 100000;
// A relay line may cost this many comment lines: it waits for a round trip to another thread,
// which wakes each side once (starting and joining a thread per line cost over 400).
constexpr double kRelayGoal = 100;

// A bundle whose entry script does nothing, and the three events files of a feed run.
struct FeedFixture {
  fs::path root, bundle, home, empty, comments, relays;
  FeedFixture() {
    std::string tmpl = (fs::temp_directory_path() / "gs-relay-bench-XXXXXX").string();
    root = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
    bundle = root / "bundle";
    home = root / "home";
    fs::create_directories(bundle / "src");
    for (const char* name : {"Info.plist", "config.json", "settings.json"})
      fs::copy_file(fs::path(GS_DEMO_DIR) / name, bundle / name);
    std::ofstream(bundle / "src/main.lua") << "";
    empty = write("empty.txt", "");
    comments = write("comments.txt", "# nothing to play\n");
    relays = write("relays.txt", "relay OnSuccess\n");
  }
  ~FeedFixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path write(const char* name, const std::string& line) {
    std::string text;
    for (int i = 0; i < kFeedLines && !line.empty(); ++i) text += line;
    text += "quit\n";
    std::ofstream(root / name, std::ios::binary) << text;
    return root / name;
  }
};

// Wall seconds of one gameshell run on `events`; negative when it did not end with status 0.
double feedRun(const FeedFixture& f, const fs::path& events) {
  benchsupport::ChildRun run =
      benchsupport::runToExit({GS_GAMESHELL_BIN, "--bundle", f.bundle.string(), "--home",
                               f.home.string(), "--virtual-time", "--events", events.string()});
  return run.status == 0 ? run.wall : -1;
}

// The three runs alternate in every iteration, so load from other processes weighs on all alike.
void BM_FeedRelayLines(benchmark::State& state) {
  FeedFixture f;
  std::vector<double> relayCost, commentCost;
  for (auto _ : state) {
    double base = feedRun(f, f.empty), comments = feedRun(f, f.comments),
           relays = feedRun(f, f.relays);
    if (base < 0 || comments < 0 || relays < 0) {
      state.SkipWithError("gameshell did not end with status 0");
      return;
    }
    relayCost.push_back(std::max(relays - base, 1e-9) / kFeedLines);
    commentCost.push_back(std::max(comments - base, 1e-9) / kFeedLines);
  }
  double relay = benchsupport::median(relayCost), comment = benchsupport::median(commentCost);
  state.counters["relay_lines_per_s"] = 1 / relay;
  state.counters["comment_lines_per_s"] = 1 / comment;
  state.counters["ratio"] = relay / comment;
}
BENCHMARK(BM_FeedRelayLines)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

class FeedGoals : public benchsupport::GoalReporter {
  void printGoals() override {
    if (!reported("BM_FeedRelayLines/ratio")) return;
    double ratio = counter("BM_FeedRelayLines/ratio");
    std::printf(
        "\nevents feed, %d lines: relay %.0f lines/s, comment %.0f lines/s: a relay line costs "
        "%.1f comment lines (goal at most %.0f) %s\n",
        kFeedLines, counter("BM_FeedRelayLines/relay_lines_per_s"),
        counter("BM_FeedRelayLines/comment_lines_per_s"), ratio, kRelayGoal,
        verdict(ratio <= kRelayGoal));
  }
};

}  // namespace

int main(int argc, char** argv) {
  FeedGoals reporter;
  return benchsupport::runBenchmarks(argc, argv, reporter);
}
