// Custom events by name: listeners registered for a name run synchronously during dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {

class Event {
 public:
  virtual ~Event() = default;
};

class EventCustom : public Event {
 public:
  explicit EventCustom(std::string eventName) : name_(std::move(eventName)) {}
  const std::string& getEventName() const { return name_; }
  void setUserData(void* data) { userData_ = data; }
  void* getUserData() const { return userData_; }

 private:
  std::string name_;
  void* userData_ = nullptr;
};

class EventListenerCustom {
 public:
  using Callback = std::function<void(EventCustom*)>;
  EventListenerCustom(std::string name, Callback cb) : name_(std::move(name)), cb_(std::move(cb)) {}
  const std::string& eventName() const { return name_; }
  void invoke(EventCustom* e) const { cb_(e); }

 private:
  std::string name_;
  Callback cb_;
};

class EventDispatcher {
 public:
  std::shared_ptr<EventListenerCustom> addCustomEventListener(const std::string& eventName,
                                                              EventListenerCustom::Callback cb);
  void removeEventListener(const std::shared_ptr<EventListenerCustom>& listener);
  void removeCustomEventListeners(const std::string& eventName);
  void removeAllEventListeners();
  // Nested dispatches (a listener dispatching again) deeper than this are refused, so a listener
  // that dispatches its own event ends in an error instead of exhausting the native stack.
  static constexpr int kMaxDispatchDepth = 100;
  // Runs the listeners of a custom event in the order they were added. A listener added during
  // the dispatch waits for the next one; one removed during it does not run. False when refused
  // for nesting too deep (no listener runs).
  bool dispatchEvent(Event* event);
  bool dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
  size_t listenerCount(const std::string& eventName) const;
  // Called for every dispatched custom event, before its listeners (the host traces with it).
  void setDispatchObserver(std::function<void(const std::string&)> observer);

 private:
  std::vector<std::shared_ptr<EventListenerCustom>> listeners_;
  std::function<void(const std::string&)> observer_;
  int depth_ = 0;
};

}  // namespace cocos2d
