// The application delegate that the operating system drives: launch, then lifecycle
// notifications turned into director and audio calls and the two lifecycle script events;
// URLs opened by other apps, routed to the payment return, the quick login or the sharing kit;
// the remote-notification operations and the push client's answers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/GLView.h"
#include "platform/NSError.h"
#include "platform/UIKit.h"
#include "platform/Value.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/ShareKit.h"
#include "shell/rootview/RootViewController.h"

class AppController : public platform::PushKitDelegate, public platform::WeChatApiDelegate {
 public:
  AppController();
  ~AppController() override;
  AppController(const AppController&) = delete;
  AppController& operator=(const AppController&) = delete;

  // Launch steps in their fixed order; returns true.
  bool applicationDidFinishLaunchingWithOptions();
  void applicationWillResignActive();
  void applicationDidBecomeActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationWillTerminate();
  void applicationDidReceiveMemoryWarning();

  // A URL opened by another app, by its absolute text. Returns the chosen target's answer.
  bool applicationHandleOpenURL(const std::string& url);
  bool applicationOpenURL(const std::string& url,
                          const std::optional<std::string>& sourceApplication,
                          const platform::Value& annotation);

  // Remote notifications: the token's raw bytes; the notification dictionary.
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const platform::NSError& error);
  void applicationDidReceiveRemoteNotification(const platform::Value& userInfo);

  // The push client's answers: each logs its data dictionary's keys.
  void requestSucceeded(const std::string& selector, const platform::Value& data) override;
  void requestFailed(const std::string& selector, int errorCode,
                     const platform::Value& data) override;
  void notificationReceived(const platform::Value& data) override;

  // The route targets other than the sharing kit; the services' own entry points unless a test
  // puts others in.
  struct RouteTargets {
    std::function<bool(const std::string& url, const std::optional<std::string>& source)>
        quickLogin;
    std::function<bool(const std::string& url)> paymentReturn;
  };
  RouteTargets routes;

  std::shared_ptr<platform::UIWindow> window;
  std::shared_ptr<RootViewController> viewController;
  std::shared_ptr<cocos2d::CCEAGLView> eaglView;

 private:
  // The kits hold this controller weakly: these share the lifetime of `alive_`.
  std::weak_ptr<platform::PushKitDelegate> asPushDelegate();
  std::weak_ptr<platform::WeChatApiDelegate> asWeChatDelegate();

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
