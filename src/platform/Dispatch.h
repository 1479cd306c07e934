// Dispatch-queue stand-ins: the main queue posts to the main run loop, the global queue is a small
// thread pool, a serial queue is one worker thread with a FIFO.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

void dispatchMainAsync(std::function<void()> task);
void dispatchGlobalAsync(std::function<void()> task);
// Runs `task` on the main thread and waits for it; runs it at once when already there. Returns
// without running it when the main run loop closes first.
void dispatchMainSync(const std::function<void()>& task);
// Stops every worker queue (the global pool and each serial queue): each finishes what it has
// queued and its threads are joined; tasks queued later are dropped. For the process's end.
void stopWorkers();

// Worker threads taking tasks from one FIFO. With one worker, tasks run one after another in
// queueing order.
class WorkerQueue {
 public:
  // With `stopLimit`, stop() waits that long at most: the tasks not yet begun are then dropped and
  // one still running is left to end on its own, so a task stuck in a system call cannot hold up
  // the process's end.
  explicit WorkerQueue(int workers,
                       std::optional<std::chrono::milliseconds> stopLimit = std::nullopt);
  ~WorkerQueue();  // stop()
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  // Dropped once the queue has stopped.
  void async(std::function<void()> task);
  // Waits until every task queued so far has run (or was dropped by a bounded stop).
  void drain();
  // Finishes the queued tasks and joins the threads. Idempotent; never from one of its tasks.
  void stop();

 private:
  // Shared with the threads, so that one left running past a bounded stop never outlives it.
  struct State;
  static void loop(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
  std::optional<std::chrono::milliseconds> stopLimit_;
  std::vector<std::thread> workers_;
};

class SerialQueue {
 public:
  explicit SerialQueue(std::string label,
                       std::optional<std::chrono::milliseconds> stopLimit = std::nullopt)
      : label_(std::move(label)), worker_(1, stopLimit) {}

  void async(std::function<void()> task) { worker_.async(std::move(task)); }
  void drain() { worker_.drain(); }
  const std::string& label() const { return label_; }

 private:
  std::string label_;
  WorkerQueue worker_;
};

}  // namespace platform
