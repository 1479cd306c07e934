#include "platform/UIWindow.h"

#include <string>
#include <vector>

#include "platform/Trace.h"
#include "platform/UIApplication.h"

namespace platform {

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> vc) {
  if (vc == root_) return;
  if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this)
    root_->view()->removeFromSuperview();
  root_ = std::move(vc);
  if (!root_) return;
  auto keep = root_;  // viewDidLoad may replace the root
  auto view = keep->view();
  view->setFrame(bounds());
  insertSubviewAtIndex(view, 0);
  keep->viewWillAppear(false);
}

void UIWindow::transitionToSize(CGSize size) {
  std::vector<std::shared_ptr<UIViewController>> shown;
  for (auto vc = root_; vc; vc = vc->presentedViewController()) shown.push_back(vc);
  for (const auto& vc : shown) vc->viewWillTransitionToSize(size, nullptr);
  setFrame({frame().x, frame().y, size.width, size.height});
  for (const auto& vc : shown)
    if (vc->isViewLoaded() && vc->view()->superview().get() == this) vc->view()->setFrame(bounds());
}

namespace {
// An orientation mask in words: the portrait bits (1 << 1, 1 << 2), the landscape bits (1 << 3,
// 1 << 4).
std::string orientationWords(unsigned mask) {
  std::string words;
  if (mask & 0x6u) words = "portrait";
  if (mask & 0x18u) words += words.empty() ? "landscape" : " landscape";
  return words.empty() ? "none" : words;
}
}  // namespace

void UIWindow::makeKeyAndVisible() {
  hidden = false;
  UIApplication::sharedApplication().setKeyWindow(
      std::static_pointer_cast<UIWindow>(shared_from_this()));
  // As iOS does when a window becomes key: the root view controller says how it may be turned.
  if (root_) trace("orientations", orientationWords(root_->supportedInterfaceOrientations()));
}

bool UIWindow::isKeyWindow() const {
  return UIApplication::sharedApplication().keyWindow().get() == this;
}

}  // namespace platform
