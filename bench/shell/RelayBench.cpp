// Relay throughput: messages posted from 4 threads, delivered by engine updates on this thread.
// The peer is a bare mutex-guarded vector push/swap of the same number of callables, the floor
// any queue-on-lock design pays.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Director.h"
#include "shell/SDKUtilIOSImp.h"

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

}  // namespace

BENCHMARK_MAIN();
