// The application object of a headless process: status bar, idle timer, key window and windows,
// URL opening answered from the device profile, and the lifecycle notifications.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/UIWindow.h"

namespace platform {

// Application notifications; their object is the application.
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidChangeStatusBarFrameNotification =
    "UIApplicationDidChangeStatusBarFrameNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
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
