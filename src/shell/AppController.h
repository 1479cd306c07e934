// The application delegate that the operating system drives: launch, then lifecycle
// notifications turned into director and audio calls and the two lifecycle script events.
#pragma once

#include <memory>

#include "engine/GLView.h"
#include "platform/UIKit.h"
#include "shell/RootViewController.h"

class AppController {
 public:
  // Launch steps in their fixed order; returns true.
  bool applicationDidFinishLaunchingWithOptions();
  void applicationWillResignActive();
  void applicationDidBecomeActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationWillTerminate();
  void applicationDidReceiveMemoryWarning();

  std::shared_ptr<platform::UIWindow> window;
  std::shared_ptr<RootViewController> viewController;
  std::shared_ptr<cocos2d::CCEAGLView> eaglView;
};
