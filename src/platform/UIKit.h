// UIKit-like application objects for a headless process: the application (status bar, idle
// timer, key window and windows, URL opening answered from the device profile), the main screen,
// windows and view controllers; with the views, controls and alerts of the headers below.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/UIAlertView.h"
#include "platform/UIButton.h"
#include "platform/UIControl.h"
#include "platform/UINavigationController.h"
#include "platform/UIView.h"
#include "platform/UIViewController.h"

namespace platform {

// Application notifications; their object is the application.
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidChangeStatusBarFrameNotification =
    "UIApplicationDidChangeStatusBarFrameNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const;           // points, from the device profile
  double scale() const;            // from the device profile
  CGSize currentModeSize() const;  // pixels of the current display mode
};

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

class UIApplication {
 public:
  static UIApplication& sharedApplication();

  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
  // Also adds the window to `windows`.
  void setKeyWindow(const std::shared_ptr<UIWindow>& w);
  // The application's windows that are still alive, in the order they were first shown
  // (makeKeyAndVisible, or addWindow for one shown without becoming key).
  std::vector<std::shared_ptr<UIWindow>> windows() const;
  void addWindow(const std::shared_ptr<UIWindow>& w);

  // A URL can be opened when its scheme is one the profile lists under "installedSchemes"
  // (or http/https). Every URL asked to open is recorded and traced ("open-url", redacted).
  bool canOpenURL(const std::string& url) const;
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void clearOpenedURLs() { opened_.clear(); }
  // Observers see every openURL call (the host prints them when tracing).
  void setOpenURLObserver(std::function<void(const std::string&, bool)> observer) {
    openObserver_ = std::move(observer);
  }

  // The system running low on memory: posts UIApplicationDidReceiveMemoryWarningNotification,
  // then every live view controller hears didReceiveMemoryWarning.
  void receiveMemoryWarning();
  // The lifecycle notifications the host's events bring.
  void postWillEnterForeground();
  void postStatusBarFrameChange();

  void reset();

 private:
  bool statusBarHidden_ = false;
  bool idleTimerDisabled_ = false;
  std::weak_ptr<UIWindow> keyWindow_;
  std::vector<std::weak_ptr<UIWindow>> windows_;
  std::vector<std::string> opened_;
  std::function<void(const std::string&, bool)> openObserver_;
};

}  // namespace platform
