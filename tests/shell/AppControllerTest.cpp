// Launch as the operating system drives it, in-process: window, GL view, director, texture key,
// frame interval, and the order of start-up steps.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LuaEngine.h"
#include "engine/SimpleAudioEngine.h"
#include "engine/ZipUtils.h"
#include "platform/Home.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "shell/AppController.h"
#include "shell/StartupTrace.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

TEST(AppControllerTest, LaunchStepsInOrder) {
  testsupport::resetPlatform(testsupport::Clock::Real);
  testsupport::TempDir bundle, home;
  testsupport::writeFile(bundle / "src/main.lua", "launched_script = true");
  ASSERT_TRUE(platform::Home::current().setRoot(home.path()));
  cocos2d::FileUtils::getInstance()->setSearchPaths({bundle.path().string()});
  auto& settings = platform::Settings::shared();
  for (int i = 0; i < 4; ++i)
    settings.set("texture.key" + std::to_string(i), std::to_string(0x100 + i));

  std::vector<std::string> steps;
  setStartupTraceObserver([&](const std::string& s) { steps.push_back(s); });
  AppController controller;
  EXPECT_TRUE(controller.applicationDidFinishLaunchingWithOptions());
  setStartupTraceObserver(nullptr);

  EXPECT_EQ(steps, (std::vector<std::string>{"account-configuration", "push-registration",
                                             "sharing-registration", "script-engine",
                                             "modules-registered", "entry-script", "launched"}));
  auto& app = platform::UIApplication::sharedApplication();
  EXPECT_TRUE(app.isStatusBarHidden());
  EXPECT_TRUE(app.isIdleTimerDisabled());
  EXPECT_TRUE(controller.window->isKeyWindow());
  EXPECT_EQ(controller.window->rootViewController(), controller.viewController);
  EXPECT_TRUE(controller.viewController->wantsFullScreenLayout);
  EXPECT_TRUE(controller.viewController->prefersStatusBarHidden());
  ASSERT_TRUE(controller.eaglView);
  EXPECT_EQ(controller.eaglView->pixelFormat(), "RGBA8");
  EXPECT_EQ(controller.eaglView->depthFormat(), "DEPTH24_STENCIL8");
  EXPECT_TRUE(controller.eaglView->isMultipleTouchEnabled());
  EXPECT_EQ(controller.eaglView->getWidth(), controller.window->bounds().width);

  auto* director = cocos2d::Director::getInstance();
  EXPECT_NE(director->getOpenGLView(), nullptr);
  EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
  EXPECT_TRUE(director->isAnimating());
  EXPECT_EQ(cocos2d::ZipUtils::pvrEncryptionKey(),
            (std::array<uint32_t, 4>{0x100, 0x101, 0x102, 0x103}));
  EXPECT_EQ(cocos2d::ZipUtils::lastSetOrder(), (std::array<int, 4>{0, 1, 2, 3}));

  lua_State* L = cocos2d::LuaEngine::getInstance()->getLuaStack()->getLuaState();
  lua_getglobal(L, "launched_script");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);

  // Lifecycle: memory warning purges; background stops the frame loop and pauses music.
  controller.applicationDidReceiveMemoryWarning();
  EXPECT_EQ(director->purgeCount(), 1u);
  controller.applicationDidEnterBackground();
  EXPECT_FALSE(director->isAnimating());
  EXPECT_TRUE(CocosDenshion::SimpleAudioEngine::getInstance()->isBackgroundMusicPaused());
  controller.applicationWillEnterForeground();
  EXPECT_TRUE(director->isAnimating());
  EXPECT_FALSE(CocosDenshion::SimpleAudioEngine::getInstance()->isBackgroundMusicPaused());
  controller.applicationWillResignActive();
  EXPECT_TRUE(director->isPaused());
  controller.applicationDidBecomeActive();
  EXPECT_FALSE(director->isPaused());

  cocos2d::LuaEngine::destroyInstance();
  director->reset();
  settings.clear();
}
