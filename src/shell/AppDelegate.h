// The engine-side application: texture key, frame interval, the script engine with every script
// module, the script key, and the entry script.
#pragma once

#include "engine/Application.h"

class AppDelegate : public cocos2d::Application {
 public:
  AppDelegate() = default;
  ~AppDelegate() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void initGLContextAttrs() override;
};
