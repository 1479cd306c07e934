// Launch brings up the window and GL view before the engine runs, so the director has a view
// when the entry script starts.
#include "shell/AppController.h"

#include "account/VMLogin.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "platform/Log.h"
#include "platform/Trace.h"
#include "shell/AccountConfiguration.h"
#include "shell/AppDelegate.h"
#include "shell/KitConfiguration.h"
#include "shell/ServiceEntryPoints.h"
#include "shell/StartupTrace.h"

// The engine's application object, constructed before main runs.
static AppDelegate s_sharedApplication;

namespace {

// The login scheme, the Alipay client and the two companion apps.
constexpr const char* kLoginScheme = "vm1297042507";
constexpr const char* kAlipayClient = "com.alipay.iphoneclient";
constexpr const char* kStarfold = "com.velmora.starfold";
constexpr const char* kIronmarch = "com.velmora.ironmarch";

bool hasPrefix(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// A route other than the sharing kit: the text it matches, where it goes, and whether the
// quick login hears of the source application.
enum class Target { PaymentReturn, QuickLogin };
struct Route {
  const char* text;
  Target target;
  bool passesSource;
};

// Prefixes of the URL's text, for a URL handed over without its source.
constexpr Route kURLPrefixRoutes[] = {
    {kLoginScheme, Target::QuickLogin, false},
    {kAlipayClient, Target::PaymentReturn, false},
    {kStarfold, Target::QuickLogin, false},
    {kIronmarch, Target::QuickLogin, false},
};

// Source applications, matched whole.
constexpr Route kSourceApplicationRoutes[] = {
    {kAlipayClient, Target::PaymentReturn, false},
    {kLoginScheme, Target::QuickLogin, true},
    {kStarfold, Target::QuickLogin, true},
    {kIronmarch, Target::QuickLogin, true},
};

// The route's target, told of the source application when the route passes it on.
bool follow(const AppController::RouteTargets& routes, const Route& route, const std::string& url,
            const std::optional<std::string>& source) {
  if (route.target == Target::PaymentReturn) return routes.paymentReturn(url);
  return routes.quickLogin(url, route.passesSource ? source : std::nullopt);
}

// A dictionary's keys as "(a, b)". The values may hold device or channel identifiers and stay
// out of the log; keys are escaped so that one log entry stays one line.
std::string keysDescription(const platform::Value& data) {
  const auto* dict = data.dictionary();
  if (!dict) return "(null)";
  std::string out = "(";
  for (const auto& entry : *dict) {
    if (out.size() > 1) out += ", ";
    out += platform::traceField(entry.first);
  }
  return out + ")";
}

}  // namespace

AppController::AppController() : routes{quickLoginFromURL, paymentReturnFromURL} {}

AppController::~AppController() = default;

std::weak_ptr<platform::PushKitDelegate> AppController::asPushDelegate() {
  return std::shared_ptr<platform::PushKitDelegate>(alive_, this);
}

std::weak_ptr<platform::WeChatApiDelegate> AppController::asWeChatDelegate() {
  return std::shared_ptr<platform::WeChatApiDelegate>(alive_, this);
}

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

  // 8. Account configuration, kept by the login service.
  VMLogin::configSDkWithConfigData(accountConfiguration());
  startupTrace("account-configuration");
  // 9. Push: this controller hears the client's answers; notification types 0, connect on.
  platform::PushKit::shared().registerWithDelegate(asPushDelegate(), 0, true);
  startupTrace("push-registration");
  // 10. Sharing: the application key, then Sina Weibo, WeChat chat and WeChat timeline.
  {
    ShareKeys keys = shareKeysFromSettings();
    auto& share = platform::ShareKit::shared();
    share.registerApp(keys.shareAppKey);
    share.connectSinaWeibo(keys.weiboAppKey, keys.weiboAppSecret, keys.weiboRedirectURL);
    share.connectWeChatSession(keys.wechatAppID, keys.wechatAppSecret);
    share.connectWeChatTimeline(keys.wechatAppID, keys.wechatAppSecret);
  }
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
  // The payment service returns before any listener hears the event.
  paymentForegroundHook();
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

bool AppController::applicationHandleOpenURL(const std::string& url) {
  NSLog("%s,%d", "-[AppController application:handleOpenURL:]", __LINE__);
  // Prefix tests on the URL's text, first match wins.
  for (const Route& route : kURLPrefixRoutes) {
    if (hasPrefix(url, route.text)) return follow(routes, route, url, std::nullopt);
  }
  return platform::ShareKit::shared().handleOpenURL(url, asWeChatDelegate());
}

bool AppController::applicationOpenURL(const std::string& url,
                                       const std::optional<std::string>& sourceApplication,
                                       const platform::Value& annotation) {
  NSLog("%s,%d", "-[AppController application:openURL:sourceApplication:annotation:]", __LINE__);
  NSLog("sa:%s", sourceApplication ? platform::traceField(*sourceApplication).c_str() : "(null)");
  // Equality of the source application, first match wins; no source matches nothing.
  if (sourceApplication) {
    for (const Route& route : kSourceApplicationRoutes) {
      if (*sourceApplication == route.text) return follow(routes, route, url, sourceApplication);
    }
  }
  return platform::ShareKit::shared().handleOpenURL(url, sourceApplication, annotation,
                                                    asWeChatDelegate());
}

void AppController::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    const std::string& token) {
  platform::PushKit::shared().bindDeviceToken(token);
}

void AppController::applicationDidFailToRegisterForRemoteNotificationsWithError(
    const platform::NSError&) {}

void AppController::applicationDidReceiveRemoteNotification(const platform::Value& userInfo) {
  platform::PushKit::shared().handleRemoteNotification(userInfo);
}

void AppController::requestSucceeded(const std::string&, const platform::Value& data) {
  NSLog("%s", keysDescription(data).c_str());
}

void AppController::requestFailed(const std::string&, int, const platform::Value& data) {
  NSLog("%s", keysDescription(data).c_str());
}

void AppController::notificationReceived(const platform::Value& data) {
  NSLog("%s", keysDescription(data).c_str());
}
