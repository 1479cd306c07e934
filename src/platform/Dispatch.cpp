// The global queue's pool is sized small: the Parts only put short gathering work on it.
#include "platform/Dispatch.h"

#include <future>

#include "platform/RunLoop.h"

namespace platform {

namespace {

class Pool {
 public:
  Pool() {
    for (int i = 0; i < 4; ++i) workers_.emplace_back([this] { loop(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& w : workers_) w.join();
  }
  void post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
  }

 private:
  void loop() {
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
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

void dispatchMainAsync(std::function<void()> task) {
  RunLoop::main().post(std::move(task));
}
void dispatchGlobalAsync(std::function<void()> task) {
  pool().post(std::move(task));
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

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  worker_ = std::thread([this] { loop(); });
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  worker_.join();
}

void SerialQueue::async(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    ++queued_;
  }
  cv_.notify_all();
}

void SerialQueue::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t target = queued_;
  cv_.wait(lock, [&] { return done_ >= target; });
}

void SerialQueue::loop() {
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
