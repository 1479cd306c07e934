// Entries are only marked while an update walks them, so a callback may unschedule itself.
#include "engine/Scheduler.h"

#include <algorithm>

namespace cocos2d {

// Runs keyed timer callbacks and then queued functions, both from update(). Timers live in
// entries_, which has no lock and so belongs to the updating thread. The queue has its own mutex,
// so other threads can post to it.
void Scheduler::schedule(Callback callback, const std::string& key, float interval) {
  for (auto& e : entries_) {
    if (e.key == key && !e.removed) {
      e.callback = std::move(callback);
      e.interval = interval;
      e.elapsed = 0;
      return;
    }
  }
  entries_.push_back(Entry{key, std::move(callback), interval, 0, false});
}

void Scheduler::unschedule(const std::string& key) {
  for (auto& e : entries_)
    if (e.key == key) e.removed = true;
  if (!updating_) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

void Scheduler::unscheduleAll() {
  for (auto& e : entries_) e.removed = true;
  if (!updating_) entries_.clear();
}

bool Scheduler::isScheduled(const std::string& key) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.key == key && !e.removed; });
}

void Scheduler::update(float dt) {
  updating_ = true;
  // Index loop: callbacks may schedule more entries while we walk.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].removed) continue;
    entries_[i].elapsed += dt;
    // With interval 0.5 and dt 0.3 the second update fires with 0.6, and counting restarts at 0,
    // not 0.1. The small tolerance absorbs float rounding.
    if (entries_[i].elapsed + 1e-6f < entries_[i].interval) continue;
    float elapsed = entries_[i].elapsed;
    entries_[i].elapsed = 0;
    // The copy keeps the running callback alive if it schedules an entry, which may reallocate
    // entries_ or replace this callback.
    Callback cb = entries_[i].callback;
    cb(elapsed);
  }
  updating_ = false;
  std::erase_if(entries_, [](const Entry& e) { return e.removed; });

  std::vector<std::function<void()>> functions;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Swapping lets the functions run unlocked, so one may post another without deadlock; that one
    // waits for the next update.
    functions.swap(functions_);
  }
  for (auto& f : functions) f();
}

void Scheduler::performFunctionInCocosThread(std::function<void()> function) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  functions_.push_back(std::move(function));
}

size_t Scheduler::pendingFunctionCount() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return functions_.size();
}

void Scheduler::removeAllFunctionsToBePerformedInCocosThread() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  functions_.clear();
}

}  // namespace cocos2d
