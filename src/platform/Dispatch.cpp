// The global queue's pool is sized small: only short gathering work runs on it.
#include "platform/Dispatch.h"

#include <future>

#include "platform/RunLoop.h"

namespace platform {

namespace {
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
  std::promise<void> done;
  RunLoop::main().post([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

WorkerQueue::WorkerQueue(int workers) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { loop(); });
}

WorkerQueue::~WorkerQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  for (auto& w : workers_) w.join();
}

void WorkerQueue::async(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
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
