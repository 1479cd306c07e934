// The navigation controller: a stack of view controllers under a navigation bar, and the
// appearance proxies whose values new bars (and the callers that style their own bars) take.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UINavigationBar.h"
#include "platform/UITabBarItem.h"
#include "platform/UIView.h"
#include "platform/UIViewController.h"

namespace platform {

// Forgets every appearance value (tests).
void resetAppearance();

class UINavigationController : public UIViewController {
 public:
  // initWithRootViewController:.
  explicit UINavigationController(std::shared_ptr<UIViewController> root = nullptr);
  ~UINavigationController() override;
  std::string className() const override { return "UINavigationController"; }

  // The bar lies above the top controller's view, 44 points high, below the status bar when
  // that is shown.
  std::shared_ptr<UINavigationBar> navigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return bar_->hidden; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  // pushViewController:animated:. Refused (logged) for a controller already on a stack or shown
  // by presentation.
  void pushViewController(std::shared_ptr<UIViewController> vc, bool animated = true);
  // popViewControllerAnimated:. The popped controller, or none when only the root is left.
  std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated = true);
  std::shared_ptr<UIViewController> topViewController() const;
  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
  std::vector<std::shared_ptr<UIViewController>> childViewControllers() const override {
    return stack_;
  }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillTransitionToSize(CGSize size,
                                UIViewControllerTransitionCoordinator* coordinator) override;

 private:
  bool adopt(const std::shared_ptr<UIViewController>& vc);
  void showTop(bool animated, bool notify);

  std::vector<std::shared_ptr<UIViewController>> stack_;
  std::shared_ptr<UINavigationBar> bar_;
};

}  // namespace platform
