// Actions may add or remove actions, or drop the control; each run works from a copy.
#include "platform/UIControl.h"

namespace platform {

void UIControl::addTarget(std::function<void()> action, UIControlEvents events) {
  if (!action || events == 0) return;
  actions_.push_back({events, std::make_shared<std::function<void()>>(std::move(action))});
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
  auto self = weak_from_this().lock();
  auto actions = actions_;
  for (const auto& a : actions)
    if (a.events & events) (*a.call)();
}

UIControlEvents UIControl::allControlEvents() const {
  UIControlEvents all = 0;
  for (const auto& a : actions_) all |= a.events;
  return all;
}

UIControlState UIControl::state() const {
  UIControlState s = UIControlStateNormal;
  if (!enabled) s |= UIControlStateDisabled;
  if (selected) s |= UIControlStateSelected;
  if (highlighted) s |= UIControlStateHighlighted;
  return s;
}

}  // namespace platform
