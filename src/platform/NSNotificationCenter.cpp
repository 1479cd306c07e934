// Observers are copied out under the lock and called without it, so callbacks may re-enter.
#include "platform/NSNotificationCenter.h"

#include "platform/Dispatch.h"

namespace platform {

// Keeps one mutex-guarded list of registrations and matches posted notifications against it.
// Posting copies the matching entries under the lock, then calls or queues them with the lock
// released. A copy shares its callback and its alive flag with the list entry, so removal, which
// clears the flag as it erases, also reaches copies held by a post in progress or waiting on the
// main queue.
NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  static NSNotificationCenter center;
  return center;
}

NSNotificationCenter::Token NSNotificationCenter::addObserver(const void* observer,
                                                              const std::string& name,
                                                              const void* object,
                                                              Callback callback) {
  std::lock_guard lock(mutex_);
  // Tokens start at 1 and count up under the lock, so removing a registration does not free its
  // token for a later one.
  Token t = next_++;
  entries_.push_back({t, observer, name, object, Queue::PostingThread,
                      std::make_shared<Callback>(std::move(callback)),
                      std::make_shared<std::atomic<bool>>(true)});
  return t;
}

NSNotificationCenter::Token NSNotificationCenter::addObserverForName(const std::string& name,
                                                                     const void* object,
                                                                     Queue queue,
                                                                     Callback callback) {
  Token t = addObserver(nullptr, name, object, std::move(callback));
  std::lock_guard lock(mutex_);
  entries_.back().queue = queue;
  return t;
}

void NSNotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) {
    if (e.token != token) return false;
    *e.alive = false;
    return true;
  });
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name,
                                          const void* object) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) {
    // The observer address must be equal even when null, so a null observer selects registrations
    // made without one, those of addObserverForName included. Removing by name "A" leaves a
    // registration with the empty name in place, although it receives "A" too.
    bool match = e.observer == observer && (name.empty() || e.name == name) &&
                 (!object || e.object == object);
    if (match) *e.alive = false;
    return match;
  });
}

void NSNotificationCenter::postNotification(const Notification& n) {
  std::vector<Entry> matching;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
      // The wildcards belong to the registration: a post with a null object reaches only entries
      // whose own object is null.
      if ((e.name.empty() || e.name == n.name) && (!e.object || e.object == n.object)) {
        matching.push_back(e);
      }
    }
  }
  for (const Entry& e : matching) {
    // Tested right before the call, because an earlier callback in this loop may have removed this
    // observer.
    if (!*e.alive) continue;
    if (e.queue == Queue::Main) {
      // The block runs after this call may have returned, so it takes its own copy of the
      // notification and reads the flag a second time.
      dispatchMainAsync([cb = e.callback, alive = e.alive, n] {
        if (*alive) (*cb)(n);
      });
    } else {
      (*e.callback)(n);
    }
  }
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object,
                                                Value userInfo) {
  postNotification(Notification{name, object, std::move(userInfo)});
}

size_t NSNotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void NSNotificationCenter::reset() {
  std::lock_guard lock(mutex_);
  for (const Entry& e : entries_) *e.alive = false;
  entries_.clear();
}

}  // namespace platform
