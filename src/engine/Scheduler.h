// The engine scheduler: per-frame callbacks, and the perform-on-engine-thread queue that any
// thread may post to and that runs at the end of each update, in posting order.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cocos2d {

class Scheduler {
 public:
  using Callback = std::function<void(float dt)>;

  // Calls `callback` every `interval` seconds (0: every update) under `key`; a second schedule
  // with the same key replaces the first.
  void schedule(Callback callback, const std::string& key, float interval = 0);
  void unschedule(const std::string& key);
  void unscheduleAll();
  bool isScheduled(const std::string& key) const;

  // Scheduled callbacks first, then the whole queue taken under the lock.
  void update(float dt);

  // Callable from any thread; never runs the function before this call returns.
  void performFunctionInCocosThread(std::function<void()> function);
  size_t pendingFunctionCount() const;
  void removeAllFunctionsToBePerformedInCocosThread();

 private:
  struct Entry {
    std::string key;
    Callback callback;
    float interval;
    float elapsed;
    bool removed;
  };
  std::vector<Entry> entries_;
  bool updating_ = false;
  mutable std::mutex queueMutex_;
  std::vector<std::function<void()>> functions_;
};

}  // namespace cocos2d
