// Only the top controller's view is in the navigation view; the ones below are taken out while
// covered, as the device does, so hit-testing and taps see only the top.
#include "platform/UINavigationController.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Trace.h"
#include "platform/UIApplication.h"
#include "platform/UIScreen.h"

namespace platform {
namespace {
constexpr double kBarHeight = 44;
constexpr double kStatusBarHeight = 20;

// The navigation controller's view: the bar across the top, below the status bar when that is
// shown; the top controller's view fills it.
class NavigationView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override {
    CGRect b = bounds();
    double top = UIApplication::sharedApplication().isStatusBarHidden() ? 0 : kStatusBarHeight;
    for (const auto& v : subviews()) {
      if (dynamic_cast<UINavigationBar*>(v.get()))
        v->setFrame({0, top, b.width, kBarHeight});
      else
        v->setFrame(b);
    }
  }
};

}  // namespace

void resetAppearance() {
  UINavigationBar::appearance() = {};
  UITabBarItem::appearance().reset();
}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root)
    : bar_(std::make_shared<UINavigationBar>()) {
  if (root && adopt(root)) stack_.push_back(std::move(root));
}

UINavigationController::~UINavigationController() {
  for (auto& vc : stack_) vc->parent_ = nullptr;
}

bool UINavigationController::adopt(const std::shared_ptr<UIViewController>& vc) {
  bool ancestor = false;
  for (UIViewController* c = this; c && vc; c = c->parent_) ancestor = ancestor || c == vc.get();
  if (!vc || ancestor || vc->parent_ || !vc->presenting_.expired() || vc->presented_) {
    NSLog("Warning: cannot push %s: it is already shown", vc ? vc->className().c_str() : "nil");
    return false;
  }
  vc->parent_ = this;
  return true;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  bar_->hidden = hidden;
}

void UINavigationController::loadView() {
  setView(std::make_shared<NavigationView>(UIScreen::mainScreen().bounds()));
}

void UINavigationController::viewDidLoad() {
  view()->addSubview(bar_);
  // The top controller hears of its appearance when this one appears.
  showTop(false, false);
}

// Puts the top controller's view under the bar, in place of any other controller's view.
void UINavigationController::showTop(bool animated, bool notify) {
  if (!isViewLoaded()) return;
  auto top = topViewController();
  for (const auto& vc : stack_)
    if (vc != top && vc->isViewLoaded() && vc->view()->superview() == view())
      vc->view()->removeFromSuperview();
  if (!top) return;
  auto v = top->view();
  v->removeFromSuperview();  // so the bar's index below is where it will stay
  const auto& subs = view()->subviews();
  size_t barIndex = static_cast<size_t>(std::find(subs.begin(), subs.end(), bar_) - subs.begin());
  view()->insertSubviewAtIndex(v, barIndex);
  view()->layoutSubviews();
  if (notify) top->viewWillAppear(animated);
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> vc,
                                                bool animated) {
  if (!adopt(vc)) return;
  stack_.push_back(vc);
  trace("push", vc->className());
  showTop(animated, true);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() <= 1) return nullptr;
  auto popped = stack_.back();
  stack_.pop_back();
  if (popped->isViewLoaded()) popped->view()->removeFromSuperview();
  popped->parent_ = nullptr;
  trace("pop", popped->className());
  showTop(animated, true);
  return popped;
}

void UINavigationController::viewWillAppear(bool animated) {
  if (auto top = topViewController()) top->viewWillAppear(animated);
}

void UINavigationController::viewWillTransitionToSize(
    CGSize size, UIViewControllerTransitionCoordinator* coordinator) {
  if (isViewLoaded()) {
    CGRect f = view()->frame();
    view()->setFrame({f.x, f.y, size.width, size.height});
  }
  UIViewController::viewWillTransitionToSize(size, coordinator);
}

}  // namespace platform
