// Run loop ordering and virtual time, dispatch queues.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/RunLoop.h"

using platform::RunLoop;

// Each test shares the single loop from RunLoop::main(), so it is reset before and after each one,
// and deadlines are measured from loop.now() rather than from zero.
class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main().bindToCurrentThread();
    RunLoop::main().reset();
    RunLoop::main().setVirtualClock(true);
  }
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
  // The timer for 5 is added second yet expected before the one for 10, so due time decides, not
  // insertion order. The limit of 11 lies just past both.
  loop.run(start + 11);
  EXPECT_EQ(seen, (std::vector<std::string>{"task1", "task2", "timer5", "timer10"}));
  EXPECT_GE(loop.now(), start + 10);
}

TEST_F(RunLoopTest, RepeatingTimerAndCancel) {
  auto& loop = RunLoop::main();
  int fires = 0;
  RunLoop::TimerId id = 0;
  // The callback captures id by reference because addTimer returns its value only after the lambda
  // has been built. Up to 100 fires would fit in the run, so stopping at 3 shows the cancel
  // worked.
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
  // The vector has no lock, so drain() must come before the test thread reads it.
  q.drain();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}
