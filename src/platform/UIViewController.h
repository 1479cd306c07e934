// View controllers: the view loaded on first need, the appearance and size-change notices, memory
// warnings, modal presentation, and the navigation item with its bar buttons. Presenting,
// dismissing, pushing and popping are traced ("present CLASS", "dismiss CLASS", ...) with the
// controller's className(). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UIBarButtonItem.h"
#include "platform/UIControl.h"
#include "platform/UIView.h"

namespace platform {

// Nothing animates here; the coordinator only completes the signature.
struct UIViewControllerTransitionCoordinator {};

struct UINavigationItem {
  std::string title;
  std::shared_ptr<UIBarButtonItem> leftBarButtonItem;
  std::shared_ptr<UIBarButtonItem> rightBarButtonItem;
};

enum : unsigned {
  UIRectEdgeNone = 0,
  UIRectEdgeTop = 1,
  UIRectEdgeLeft = 2,
  UIRectEdgeBottom = 4,
  UIRectEdgeRight = 8,
  UIRectEdgeAll = 15
};

class UINavigationController;

// Always made with std::make_shared: presentation and navigation link controllers weakly.
class UIViewController : public std::enable_shared_from_this<UIViewController> {
 public:
  UIViewController();
  virtual ~UIViewController();
  UIViewController(const UIViewController&) = delete;
  UIViewController& operator=(const UIViewController&) = delete;

  // The class name traces show: the dynamic type's name without its namespace.
  virtual std::string className() const;

  // The view, made on first need by loadView and then announced by viewDidLoad.
  std::shared_ptr<UIView> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // Replaces the view; one on screen is swapped in place. Does not call viewDidLoad.
  void setView(std::shared_ptr<UIView> v);
  // Makes a plain view the size of the screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  // The base forwards to the child view controllers.
  virtual void viewWillTransitionToSize(CGSize size,
                                        UIViewControllerTransitionCoordinator* coordinator);
  // Every live view controller hears the application's memory warnings, in the order they were
  // made (UIApplication::receiveMemoryWarning).
  virtual void didReceiveMemoryWarning() {}
  static void sendMemoryWarningToAll();

  UINavigationItem& navigationItem() { return navigationItem_; }
  // The navigation controller this one is on (directly or through its parents), if any.
  std::shared_ptr<UINavigationController> navigationController() const;
  std::shared_ptr<UIViewController> parentViewController() const;
  virtual std::vector<std::shared_ptr<UIViewController>> childViewControllers() const { return {}; }

  // presentViewController:animated:completion:. The presenter is the topmost parent of this
  // controller; the presented view covers the presenter's window (the key window when the
  // presenter's view is in none). Refused (logged) when the presenter already presents one or the
  // controller is already shown elsewhere; the completion then does not run.
  void presentViewController(std::shared_ptr<UIViewController> vc, bool animated = true,
                             std::function<void()> completion = {});
  // dismissViewControllerAnimated:completion:. Sent to a presenter it dismisses what it presents
  // (and whatever that presents in turn); sent to a presented controller, or to a child of one,
  // it dismisses that. With nothing to dismiss nothing happens.
  void dismissViewControllerAnimated(bool animated = true, std::function<void()> completion = {});
  void dismissViewController() { dismissViewControllerAnimated(false); }
  std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<UIViewController> presentingViewController() const;

  bool wantsFullScreenLayout = false;
  unsigned edgesForExtendedLayout = UIRectEdgeAll;
  bool extendedLayoutIncludesOpaqueBars = false;

  virtual bool shouldAutorotate() { return true; }
  virtual unsigned supportedInterfaceOrientations() { return 30; }
  virtual bool prefersStatusBarHidden() { return false; }

 private:
  friend class UINavigationController;
  // The topmost parent (this one when it has none).
  UIViewController* rootParent();

  std::shared_ptr<UIView> view_;
  bool loadingView_ = false;
  UINavigationItem navigationItem_;
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  // The container holding this one; it clears the link when it lets go or goes away.
  UIViewController* parent_ = nullptr;
};

}  // namespace platform
