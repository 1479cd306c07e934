// Run loop ordering and virtual time, dispatch queues.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "support/PlatformReset.h"

using platform::RunLoop;

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::resetPlatform(testsupport::Clock::Virtual); }
  void TearDown() override { RunLoop::main().reset(); }
};

TEST_F(RunLoopTest, TasksRunInPostingOrderAndTimersFireOnVirtualTime) {
  auto& loop = RunLoop::main();
  std::vector<std::string> seen;
  double start = loop.now();
  loop.addTimer(10, 0, [&] { seen.push_back("timer10"); });
  loop.addTimer(5, 0, [&] { seen.push_back("timer5"); });
  loop.post([&] { seen.push_back("task1"); });
  loop.post([&] { seen.push_back("task2"); });
  loop.run(start + 11);
  EXPECT_EQ(seen, (std::vector<std::string>{"task1", "task2", "timer5", "timer10"}));
  EXPECT_GE(loop.now(), start + 10);
}

TEST_F(RunLoopTest, RepeatingTimerAndCancel) {
  auto& loop = RunLoop::main();
  int fires = 0;
  RunLoop::TimerId id = 0;
  id = loop.addTimer(1, 1, [&] {
    if (++fires == 3) loop.cancelTimer(id);
  });
  loop.run(loop.now() + 100);
  EXPECT_EQ(fires, 3);
}

TEST_F(RunLoopTest, WorkPostedFromOtherThreadsLandsOnMainThread) {
  auto& loop = RunLoop::main();
  std::atomic<int> onMain{0};
  for (int i = 0; i < 8; ++i)
    platform::dispatchGlobalAsync([&] {
      platform::dispatchMainAsync([&] {
        if (RunLoop::main().isMainThread()) ++onMain;
      });
    });
  EXPECT_TRUE(loop.runUntil([&] { return onMain == 8; }, 1000));
}

TEST_F(RunLoopTest, SerialQueueKeepsOrder) {
  platform::SerialQueue q("test.serial");
  std::vector<int> order;
  for (int i = 0; i < 100; ++i) q.async([&order, i] { order.push_back(i); });
  q.drain();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(RunLoopTest, EachTimerFiresOncePerPassWhateverItsInterval) {
  // An interval that rounds to nothing keeps the timer always due; the pass must still end so
  // posted work (a signal's termination) is served.
  auto& loop = RunLoop::main();
  loop.setVirtualClock(false);
  int fires = 0;
  loop.addTimer(0, 1e-300, [&] { ++fires; });
  EXPECT_TRUE(loop.runOnce(0));
  EXPECT_EQ(fires, 1);
  EXPECT_TRUE(loop.runOnce(0));
  EXPECT_EQ(fires, 2);
}

TEST_F(RunLoopTest, HugeAndNanWaitsSleepUntilWorkArrives) {
  auto& loop = RunLoop::main();
  loop.setVirtualClock(false);
  for (double wait : {1e10, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    bool ran = false;
    std::thread poster([&] {
      // Not synchronisation: only makes the post likely to come while the loop waits.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      loop.post([&] { ran = true; });
    });
    // A wait that overflowed the clock's conversion returned at once with nothing run.
    while (!ran) EXPECT_TRUE(loop.runOnce(wait)) << wait;
    poster.join();
  }
}

TEST_F(RunLoopTest, ClosedLoopDropsWorkAndReleasesWaitersUntilReset) {
  auto& loop = RunLoop::main();
  bool ran = false;
  loop.post([&] { ran = true; });
  loop.close();
  EXPECT_TRUE(loop.stopped());
  loop.post([&] { ran = true; });
  EXPECT_EQ(loop.addTimer(0, 0, [&] { ran = true; }), 0u);
  // A worker waiting on the main thread is let go instead of waiting for ever.
  std::thread worker([&] { platform::dispatchMainSync([&] { ran = true; }); });
  worker.join();
  loop.runOnce(0);
  EXPECT_FALSE(ran);
  loop.reset();
  loop.post([&] { ran = true; });
  loop.runOnce(0);
  EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, StoppedWorkerQueueFinishesItsTasksThenDropsNewOnes) {
  std::atomic<int> done{0};
  platform::WorkerQueue q(2);
  for (int i = 0; i < 50; ++i) q.async([&] { ++done; });
  q.stop();
  EXPECT_EQ(done, 50);
  q.async([&] { ++done; });
  q.drain();
  q.stop();
  EXPECT_EQ(done, 50);
}

TEST_F(RunLoopTest, BoundedStopLeavesAStuckTaskBehindAndDropsTheRest) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto after = std::make_shared<std::atomic<int>>(0);
  platform::WorkerQueue q(1, std::chrono::milliseconds(20));
  q.async([released] { released.wait(); });  // stuck until the test lets it go
  q.async([after] { ++*after; });
  q.stop();  // returns with the first task still running
  q.async([after] { ++*after; });
  release.set_value();
  q.drain();  // the stuck task has ended; neither of the others ever runs
  EXPECT_EQ(*after, 0);
}
