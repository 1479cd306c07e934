// The global queue's pool is sized small: only short gathering work runs on it.
#include "platform/Dispatch.h"

#include <future>
#include <memory>
#include <set>

#include "platform/RunLoop.h"

namespace platform {

namespace {

// Every live queue, so that the process's end can stop them all. Built inside the first queue's
// constructor, so it outlives every queue, static ones included.
struct Queues {
  std::mutex mutex;
  std::set<WorkerQueue*> live;
  bool stopped = false;
};
Queues& queues() {
  static Queues q;
  return q;
}

WorkerQueue& pool() {
  static WorkerQueue p(4);
  return p;
}
}  // namespace

void dispatchMainAsync(std::function<void()> task) {
  RunLoop::main().post(std::move(task));
}
void dispatchGlobalAsync(std::function<void()> task) {
  pool().async(std::move(task));
}

void dispatchMainSync(const std::function<void()>& task) {
  if (RunLoop::main().isMainThread()) {
    task();
    return;
  }
  // A task dropped by a closed loop destroys the promise unset, which ends the wait.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  RunLoop::main().post([&task, done] {
    task();
    done->set_value();
  });
  done.reset();
  finished.wait();
}

void stopWorkers() {
  std::lock_guard<std::mutex> lock(queues().mutex);
  queues().stopped = true;
  for (WorkerQueue* q : queues().live) q->stop();
}

WorkerQueue::WorkerQueue(int workers) {
  std::lock_guard<std::mutex> lock(queues().mutex);
  queues().live.insert(this);
  if (queues().stopped) {
    stop_ = true;
    return;
  }
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { loop(); });
}

WorkerQueue::~WorkerQueue() {
  {
    std::lock_guard<std::mutex> lock(queues().mutex);
    queues().live.erase(this);
  }
  stop();
}

void WorkerQueue::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  for (auto& w : workers_)
    if (w.joinable()) w.join();
}

void WorkerQueue::async(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    tasks_.push_back(std::move(task));
    ++queued_;
  }
  cv_.notify_all();
}

void WorkerQueue::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t target = queued_;
  cv_.wait(lock, [&] { return done_ >= target; });
}

void WorkerQueue::loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++done_;
    }
    cv_.notify_all();
  }
}

}  // namespace platform
