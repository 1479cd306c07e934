// Dispatch walks a snapshot so listeners can add or remove listeners while they run.
#include "engine/EventDispatcher.h"

#include <algorithm>

namespace cocos2d {

// Keeps one flat list of named listeners and runs the matching ones synchronously for each custom
// event. The list holds the owning references, while a dispatch keeps only weak ones. Names are
// compared as whole strings, and list order is call order.
std::shared_ptr<EventListenerCustom> EventDispatcher::addCustomEventListener(
    const std::string& eventName, EventListenerCustom::Callback cb) {
  auto l = std::make_shared<EventListenerCustom>(eventName, std::move(cb));
  listeners_.push_back(l);
  return l;
}

void EventDispatcher::removeEventListener(const std::shared_ptr<EventListenerCustom>& listener) {
  std::erase(listeners_, listener);
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
  std::erase_if(listeners_, [&](const auto& l) { return l->eventName() == eventName; });
}

void EventDispatcher::removeAllEventListeners() {
  listeners_.clear();
}

bool EventDispatcher::dispatchEvent(Event* event) {
  auto* custom = dynamic_cast<EventCustom*>(event);
  if (!custom) return true;
  if (depth_ >= kMaxDispatchDepth) return false;
  // The destructor lowers the depth again on every way out, including a listener that throws.
  struct Nesting {
    int& depth;
    explicit Nesting(int& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(depth_);
  if (observer_) observer_(custom->getEventName());
  std::vector<std::weak_ptr<EventListenerCustom>> snapshot;
  for (const auto& l : listeners_)
    if (l->eventName() == custom->getEventName()) snapshot.push_back(l);
  // A listener removed by an earlier one may still be alive because its registrant holds the
  // pointer, so the lock alone is not enough and the current list is checked too. The locked
  // pointer also keeps a listener that removes itself alive until its call ends.
  for (const auto& weak : snapshot) {
    auto l = weak.lock();
    if (!l || std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
    l->invoke(custom);
  }
  return true;
}

bool EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
  // The event lives on this stack frame, so listeners must not keep the pointer.
  EventCustom e(eventName);
  e.setUserData(userData);
  return dispatchEvent(&e);
}

size_t EventDispatcher::listenerCount(const std::string& eventName) const {
  return static_cast<size_t>(
      std::count_if(listeners_.begin(), listeners_.end(),
                    [&](const auto& l) { return l->eventName() == eventName; }));
}

void EventDispatcher::setDispatchObserver(std::function<void(const std::string&)> observer) {
  observer_ = std::move(observer);
}

}  // namespace cocos2d
