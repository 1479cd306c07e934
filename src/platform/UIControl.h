// Controls: target/action for control events and the enabled flag. A target is held weakly, as
// UIKit does not retain it, so a view controller that owns its buttons makes no cycle.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/UIView.h"

namespace platform {

using UIControlEvents = unsigned;
enum : unsigned {
  UIControlEventTouchDown = 1u << 0,
  UIControlEventTouchUpInside = 1u << 6,
  UIControlEventValueChanged = 1u << 12,
  UIControlEventAllEvents = 0xFFFFFFFFu
};

using UIControlState = unsigned;
enum : unsigned {
  UIControlStateNormal = 0,
  UIControlStateHighlighted = 1u << 0,
  UIControlStateDisabled = 1u << 1,
  UIControlStateSelected = 1u << 2
};

// target/action as one callable: the action runs only while the target exists. `U` may be a
// subclass of `T` (a view controller's weak_from_this() with a subclass's member).
template <class T, class U>
std::function<void()> targetAction(std::weak_ptr<T> target, void (U::*action)()) {
  return [target = std::move(target), action] {
    auto strong = target.lock();
    if (!strong) return;
    if (auto* receiver = dynamic_cast<U*>(strong.get())) (receiver->*action)();
  };
}
template <class T, class U>
std::function<void()> targetAction(const std::shared_ptr<T>& target, void (U::*action)()) {
  return targetAction(std::weak_ptr<T>(target), action);
}

class UIControl : public UIView {
 public:
  using UIView::UIView;

  // addTarget:action:forControlEvents:, with the target/action made by targetAction (or any
  // callable). Actions run in the order they were added.
  void addTarget(std::function<void()> action, UIControlEvents events);
  template <class T, class U>
  void addTarget(const std::shared_ptr<T>& target, void (U::*action)(), UIControlEvents events) {
    addTarget(targetAction(target, action), events);
  }
  template <class T, class U>
  void addTarget(const std::weak_ptr<T>& target, void (U::*action)(), UIControlEvents events) {
    addTarget(targetAction(target, action), events);
  }
  void removeAllTargets() { actions_.clear(); }
  // Runs the actions registered for any of `events`, whether or not the control is enabled
  // (touches check `enabled` before they get here).
  void sendActionsForControlEvents(UIControlEvents events);
  UIControlEvents allControlEvents() const;

  bool enabled = true;
  bool selected = false;
  bool highlighted = false;
  UIControlState state() const;

 private:
  struct Action {
    UIControlEvents events;
    std::shared_ptr<std::function<void()>> call;
  };
  std::vector<Action> actions_;
};

}  // namespace platform
