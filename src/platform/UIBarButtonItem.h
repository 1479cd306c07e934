// A bar button: its title, style and enabled state, and what a touch on it does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/UIControl.h"

namespace platform {

enum UIBarButtonItemStyle {
  UIBarButtonItemStylePlain = 0,
  UIBarButtonItemStyleBordered = 1,
  UIBarButtonItemStyleDone = 2
};

class UIBarButtonItem {
 public:
  // initWithTitle:style:target:action:, the target/action made by targetAction (or any callable).
  UIBarButtonItem(std::string title, UIBarButtonItemStyle style, std::function<void()> action)
      : title(std::move(title)), style(style), action_(std::move(action)) {}
  template <class T, class U>
  UIBarButtonItem(std::string title, UIBarButtonItemStyle style, const std::weak_ptr<T>& target,
                  void (U::*action)())
      : UIBarButtonItem(std::move(title), style, targetAction(target, action)) {}

  std::string title;
  UIBarButtonItemStyle style;
  bool enabled = true;
  // What a touch on the item does (the caller checks `enabled`, as the bar does).
  void sendAction() const {
    if (action_) action_();
  }

 private:
  std::function<void()> action_;
};

}  // namespace platform
