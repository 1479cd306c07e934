// Finding a control and touching it are separate steps, so a control under an overlay is still
// found (and the tap lost), as it would be on the device.
#include "platform/UITap.h"

#include <functional>
#include <memory>

#include "platform/UIKit.h"

namespace platform {
namespace {

bool isShown(const UIView& v) {
  return !v.hidden && v.alpha >= 0.01;
}

// Frontmost first: later subviews before earlier ones, a view's subviews before the view.
std::shared_ptr<UIButton> findButton(const std::shared_ptr<UIView>& view, std::string_view title) {
  if (!view || !isShown(*view)) return nullptr;
  auto subs = view->subviews();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    if (auto b = findButton(*it, title)) return b;
  auto button = std::dynamic_pointer_cast<UIButton>(view);
  if (button && button->enabled && button->currentTitle() == title) return button;
  return nullptr;
}

std::shared_ptr<UIView> topAncestor(std::shared_ptr<UIView> v) {
  while (auto parent = v->superview()) v = parent;
  return v;
}

// Touches `target` at `p` (its own coordinates) through hit-testing from the top of its tree;
// `onTarget` runs when the touch lands on the target.
void touch(const std::shared_ptr<UIView>& target, CGPoint p,
           const std::function<void()>& onTarget) {
  auto root = topAncestor(target);
  auto hit = root->hitTest(target->convertPointToView(p, nullptr), nullptr);
  if (!hit) return;
  if (hit->isDescendantOfView(target.get())) {
    onTarget();
    return;
  }
  // Something else lies on top: the nearest control under the finger gets the touch.
  for (auto v = hit; v; v = v->superview()) {
    if (auto control = std::dynamic_pointer_cast<UIControl>(v)) {
      if (control->enabled) control->sendActionsForControlEvents(UIControlEventTouchUpInside);
      return;
    }
  }
}

bool tapAlertButton(std::string_view title) {
  auto alerts = UIAlertView::visibleAlerts();
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    for (long i = 0; i < (*it)->numberOfButtons(); ++i)
      if ((*it)->buttonTitleAtIndex(i) == title) return (*it)->tapButtonAtIndex(i);
  return false;
}

bool tapBarItem(const std::shared_ptr<UIViewController>& front, std::string_view title) {
  auto nav = std::dynamic_pointer_cast<UINavigationController>(front);
  if (!nav || nav->isNavigationBarHidden() || !nav->isViewLoaded()) return false;
  auto top = nav->topViewController();
  if (!top) return false;
  auto bar = nav->navigationBar();
  if (!isShown(*bar)) return false;
  const CGRect& f = bar->frame();
  const auto& item = top->navigationItem();
  // The items sit at the ends of the bar.
  struct Place {
    std::shared_ptr<UIBarButtonItem> item;
    CGPoint at;
  } places[] = {{item.leftBarButtonItem, {35, f.height / 2}},
                {item.rightBarButtonItem, {f.width - 35, f.height / 2}}};
  for (const auto& place : places) {
    if (!place.item || !place.item->enabled || place.item->title != title) continue;
    auto tapped = place.item;
    touch(bar, place.at, [tapped] { tapped->sendAction(); });
    return true;
  }
  return false;
}

}  // namespace

bool tapControlTitled(std::string_view title) {
  if (tapAlertButton(title)) return true;
  auto window = UIApplication::sharedApplication().keyWindow();
  if (!window || !isShown(*window)) return false;
  auto front = window->rootViewController();
  while (front && front->presentedViewController()) front = front->presentedViewController();
  if (front && tapBarItem(front, title)) return true;
  std::shared_ptr<UIView> tree = front ? front->view() : window;
  auto button = findButton(tree, title);
  if (!button) return false;
  CGRect b = button->bounds();
  touch(button, {b.width / 2, b.height / 2},
        [button] { button->sendActionsForControlEvents(UIControlEventTouchUpInside); });
  return true;
}

}  // namespace platform
