// The global queue's pool is sized small: only short gathering work runs on it.
#include "platform/Dispatch.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <set>

#include "platform/RunLoop.h"

namespace platform {

namespace {

// Every live queue, so that the process's end can stop them all. Built inside the first queue's
// constructor, so it outlives every queue, static ones included.
struct Queues {
  // Guards both live and stopped, so a queue is either registered in time for stopWorkers() to
  // stop it or sees stopped in its constructor.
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
  // The posted task must hold the last reference to the promise; keeping this one would make the
  // wait endless if the loop dropped the task. Capturing `task` by reference works because this
  // frame stays until the wait ends.
  done.reset();
  finished.wait();
}

void stopWorkers() {
  std::lock_guard<std::mutex> lock(queues().mutex);
  queues().stopped = true;
  // The registry lock is held throughout, so a queue being destroyed on another thread waits in
  // its destructor and stays valid here.
  for (WorkerQueue* q : queues().live) q->stop();
}

struct WorkerQueue::State {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>> tasks;
  // Running totals that are never reset: async() raises queued, and done follows once a task has
  // run or been dropped. drain() and a bounded stop() compare the two.
  size_t done = 0;
  size_t queued = 0;
  bool stop = false;
  bool abandoned = false;  // a bounded stop gave up waiting
};

WorkerQueue::WorkerQueue(int workers, std::optional<std::chrono::milliseconds> stopLimit)
    : state_(std::make_shared<State>()), stopLimit_(stopLimit) {
  std::lock_guard<std::mutex> lock(queues().mutex);
  queues().live.insert(this);
  if (queues().stopped) {
    // A queue made after stopWorkers() gets no threads, and async() drops its tasks.
    state_->stop = true;
    return;
  }
  for (int i = 0; i < workers; ++i) workers_.emplace_back([state = state_] { loop(state); });
}

WorkerQueue::~WorkerQueue() {
  {
    // Unregistered before stopping, so stopWorkers() cannot reach a queue whose members are going
    // away.
    std::lock_guard<std::mutex> lock(queues().mutex);
    queues().live.erase(this);
  }
  stop();
}

void WorkerQueue::stop() {
  State& s = *state_;
  bool finished = true;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.stop = true;
    s.cv.notify_all();
    if (stopLimit_ && !s.abandoned) {
      finished = s.cv.wait_for(lock, *stopLimit_, [&] { return s.done >= s.queued; });
      if (!finished) {
        s.abandoned = true;
        // Dropped tasks count as done so that drain() can return. With 5 queued, 2 done, 1 running
        // and 2 waiting, done becomes 4, and the running task brings it to 5 when it ends.
        s.done += s.tasks.size();
        s.tasks.clear();
        s.cv.notify_all();
      }
    }
    finished = finished && !s.abandoned;
  }
  for (auto& w : workers_) {
    // Threads joined or detached by an earlier stop() are passed over, which makes repeated calls
    // possible.
    if (!w.joinable()) continue;
    if (finished) {
      w.join();
    } else {
      w.detach();
    }
  }
}

void WorkerQueue::async(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->stop) return;
    state_->tasks.push_back(std::move(task));
    ++state_->queued;
  }
  // Workers, drain() and stop() share one condition variable, so waking a single waiter might miss
  // the workers.
  state_->cv.notify_all();
}

void WorkerQueue::drain() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Taken once, so tasks queued during the wait do not raise the target.
  size_t target = state_->queued;
  state_->cv.wait(lock, [&] { return state_->done >= target; });
}

void WorkerQueue::loop(const std::shared_ptr<State>& state) {
  State& s = *state;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.cv.wait(lock, [&] { return s.stop || !s.tasks.empty(); });
      // Reached with no tasks only after a stop, so whatever is still queued runs before the
      // thread ends.
      if (s.tasks.empty()) return;
      task = std::move(s.tasks.front());
      s.tasks.pop_front();
    }
    // Runs without the lock, so a task may queue more work on its own queue.
    task();
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      ++s.done;
    }
    s.cv.notify_all();
  }
}

}  // namespace platform
