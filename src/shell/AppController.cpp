// Launch brings up the window and GL view before the engine runs, so the director has a view
// when the entry script starts.
#include "shell/AppController.h"

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "shell/AppDelegate.h"
#include "shell/StartupTrace.h"

// The engine's application object, constructed before main runs.
static AppDelegate s_sharedApplication;

bool AppController::applicationDidFinishLaunchingWithOptions() {
  cocos2d::Application* app = cocos2d::Application::getInstance();

  // 1. GL context attributes, converted into the view's formats.
  app->initGLContextAttrs();
  cocos2d::GLViewImpl::convertAttrs();

  // 2. The window over the main screen.
  window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen().bounds());

  // 3. The GL view: no preserved back buffer, no share group, no multisampling.
  platform::CGRect b = window->bounds();
  eaglView = cocos2d::CCEAGLView::viewWithFrame(
      b.x, b.y, b.width, b.height, cocos2d::GLViewImpl::pixelFormat(),
      cocos2d::GLViewImpl::depthFormat(), false, nullptr, false, 0);
  eaglView->setMultipleTouchEnabled(true);

  // 4. The root view controller, full-screen, showing the GL view.
  viewController = std::make_shared<RootViewController>();
  viewController->wantsFullScreenLayout = true;
  viewController->setView(std::make_shared<platform::UIView>(b));

  // 5. Window root and key.
  window->setRootViewController(viewController);
  window->makeKeyAndVisible();

  // 6. No status bar; the screen never dims while the game runs.
  auto& uiapp = platform::UIApplication::sharedApplication();
  uiapp.setStatusBarHidden(true);
  uiapp.setIdleTimerDisabled(true);

  // 7. The engine's GL view goes to the director.
  cocos2d::Director::getInstance()->setOpenGLView(
      cocos2d::GLViewImpl::createWithEAGLView(eaglView));

  // 8. Account configuration: +[VMLogin configSDkWithConfigData:] with a VMLoginConfig goes here.
  startupTrace("account-configuration");
  // 9. Push client registration goes here.
  startupTrace("push-registration");
  // 10. Sharing kit registration and its connectors go here.
  startupTrace("sharing-registration");

  // 11. Run the engine: applicationDidFinishLaunching, then the frame loop.
  app->run();
  startupTrace("launched");
  // 12.
  return true;
}

void AppController::applicationWillResignActive() {
  cocos2d::Director::getInstance()->pause();
  startupTrace("pause");
}

void AppController::applicationDidBecomeActive() {
  cocos2d::Director::getInstance()->resume();
  startupTrace("resume");
}

void AppController::applicationDidEnterBackground() {
  cocos2d::EventCustom event("event_come_to_background");
  cocos2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
  startupTrace("dispatched event_come_to_background");
  cocos2d::Application::getInstance()->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
  cocos2d::EventCustom event("event_come_to_foreground");
  // +[VMPayment paymentWillEnterForeground] goes here; it must return before the dispatch.
  startupTrace("payment-foreground-hook");
  cocos2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
  startupTrace("dispatched event_come_to_foreground");
  cocos2d::Application::getInstance()->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate() {
  startupTrace("will-terminate");
}

void AppController::applicationDidReceiveMemoryWarning() {
  cocos2d::Director::getInstance()->purgeCachedData();
  startupTrace("purgeCachedData");
}
