// A window: the root view controller's view at the bottom, the key window, and the size the
// device turning gives it.
#pragma once

#include <memory>

#include "platform/UIView.h"
#include "platform/UIViewController.h"

namespace platform {

class UIWindow : public UIView {
 public:
  using UIView::UIView;
  // The root controller's view becomes the window's bottom subview (in place of the former
  // root's) and hears viewWillAppear.
  void setRootViewController(std::shared_ptr<UIViewController> vc);
  std::shared_ptr<UIViewController> rootViewController() const { return root_; }
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  // The device turning or resizing: the window and the views of the root and the controllers it
  // presents take the new size, and each controller hears viewWillTransitionToSize first.
  void transitionToSize(CGSize size);

 private:
  std::shared_ptr<UIViewController> root_;
};

}  // namespace platform
