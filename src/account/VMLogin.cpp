// Login result URLs carry the player's token, so neither they nor the token ever reach a log
// line. Observations are tied to the instance and ended before a new opening adds its own, and
// the session listens only to its own probe host's monitor, so one loss of network shows one
// alert however many monitors the process has.
#include "account/VMLogin.h"

#include <cstdlib>
#include <mutex>

#include "account/VMDeviceInfo.h"
#include "account/VMLoginDataManager.h"
#include "account/VMLoginLoadingView.h"
#include "account/VMLoginSDKCommon.h"
#include "account/VMLoginSettings.h"
#include "engine/Application.h"
#include "platform/Dispatch.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSURL.h"
#include "platform/NSURLRequest.h"
#include "platform/PercentEscapes.h"
#include "platform/Reachability.h"
#include "platform/Trace.h"
#include "platform/UIDevice.h"
#include "platform/URLParts.h"

namespace {

const char kNoNetwork[] = "当前为无网络状态，请检测网络设置。";
const char kOK[] = "确定";
const char kNotice[] = "提示";
constexpr double kPageTimeout = 10;

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

std::shared_ptr<platform::UIView> rootView() {
  auto window = platform::UIApplication::sharedApplication().keyWindow();
  if (!window) return nullptr;
  auto root = window->rootViewController();
  return root ? root->view() : nullptr;
}

std::shared_ptr<platform::Reachability> probeMonitor() {
  return platform::Reachability::reachabilityWithHostName(loginProbeHost());
}

// A URL's origin alone: its path and query may carry what a log must not.
std::string originText(const std::optional<platform::NSURL>& url) {
  if (!url || !url->scheme() || !url->host()) return "(no origin)";
  std::string host = platform::asciiLowercase(*url->host());
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string text = platform::asciiLowercase(*url->scheme()) + "://" + host;
  if (url->port()) text += ":" + std::to_string(*url->port());
  return text;
}

}  // namespace

VMLogin& VMLogin::login() {
  // Kept until exit; weak delegates need a shared owner. What the instance still touches when it
  // goes is made first, so it outlives the instance.
  static std::shared_ptr<VMLogin> instance = [] {
    platform::NSNotificationCenter::defaultCenter();
    VMLoginLoadingView::sharedInstance();
    // The page closes while the platform is still whole.
    cocos2d::Application::addShutdownHook([] { login().reset(); });
    return std::make_shared<VMLogin>();
  }();
  return *instance;
}

VMLogin::~VMLogin() {
  platform::NSNotificationCenter::defaultCenter().removeObserver(this);
}

void VMLogin::loadLoginViewWithSucess(SuccessBlock success, FailureBlock failure) {
  login().openLoginView(std::move(success), std::move(failure));
}

void VMLogin::layoutLoginSubViewsWithFrame(platform::CGRect frame) {
  login().layoutSubViews(frame);
}

void VMLogin::configSDkWithConfigData(const VMLoginConfig& config) {
  login().configure(config);
}

std::string VMLogin::registerTOLVAWithAppId(const std::string& appId, const std::string& key) {
  return TOLVAAuthorisation::startAuth(appId, key);
}

bool VMLogin::quickLoginWithOpenURL(const std::string& url,
                                    const std::optional<std::string>& sourceApplication) {
  return login().quickLogin(url, sourceApplication);
}

void VMLogin::configure(const VMLoginConfig& config) {
  auto& store = VMLoginDataManager::shareManager();
  store.setMaxCount(3);
  store.configSDkWithAppid(config.loginAppID(), config.loginIsShowTourist(), config.loginIsIRM(),
                           config.loginIsTestSdk(), config.loginMainChannel(),
                           config.loginSecoChannel(), config.loginRegCode());
  store.setTLKey(config.TLKey());
  std::weak_ptr<VMLogin> self = weak_from_this();
  VMDeviceInfo::loginDeviceInfoWithHandler([self](std::shared_ptr<VMDeviceInfo> info) {
    if (auto me = self.lock()) me->deviceInfo_ = std::move(info);
  });
}

void VMLogin::openLoginView(SuccessBlock success, FailureBlock failure) {
  // 1. A page already open goes, its callbacks uncalled.
  dropWebView();
  successInfo_ = nullptr;
  failureError_ = nullptr;
  // 2.
  successInfo_ = std::move(success);
  failureError_ = std::move(failure);
  // 3.
  loadNotifiation();
  // 4.
  auto web = std::make_shared<VMLoginWebView>();
  web->setWebDelegate(std::weak_ptr<IRMWebViewDelegate>(shared_from_this()));
  web->setDelegate(std::weak_ptr<platform::UIWebViewDelegate>(shared_from_this()));
  web->backgroundColor = platform::UIColor::clearColor();
  web->scrollView()->backgroundColor = platform::UIColor::clearColor();
  web->scrollView()->scrollEnabled = false;
  web->opaque = false;
  // 6 before 5: the page's first notices then find it held and shown.
  auto parent = rootView();
  if (parent) {
    VMLoginLoadingView::loadIndicatorViewInView(parent);
    web->setFrame(parent->bounds());
    parent->addSubview(web);
  }
  vmWebView_ = web;
  // 5.
  web->loadRequest(platform::NSURLRequest::requestWithURL(
      loginPageURL(), platform::NSURLRequestReloadIgnoringLocalCacheData, kPageTimeout));
  // 7. The verdict of this opening only; a later opening brings its own.
  uint64_t opening = ++opening_;
  std::weak_ptr<VMLogin> self = weak_from_this();
  std::string host = loginProbeHost();
  platform::dispatchGlobalAsync([self, opening, host] {
    auto monitor = platform::Reachability::reachabilityWithHostName(host);
    platform::dispatchMainAsync([self, opening, monitor] {
      auto me = self.lock();
      if (!me) return;
      if (opening == me->opening_ &&
          monitor->currentReachabilityStatus() == platform::NotReachable) {
        auto alert = std::make_shared<platform::UIAlertView>(
            std::nullopt, kNoNetwork, std::weak_ptr<platform::UIAlertViewDelegate>(), kOK);
        alert->show();
        me->cleanWebView();
        VMLoginLoadingView::removeIndicatorView();
      }
      monitor->startNotifier();
    });
  });
}

void VMLogin::loadNotifiation() {
  // One pair of observations at a time.
  endNotifications();
  auto& center = platform::NSNotificationCenter::defaultCenter();
  std::weak_ptr<VMLogin> self = weak_from_this();
  center.addObserver(this, platform::UIApplicationDidChangeStatusBarFrameNotification, nullptr,
                     [self](const platform::Notification& n) {
                       if (auto me = self.lock()) me->orientationChanged(n);
                     });
  center.addObserver(this, platform::kReachabilityChangedNotification, probeMonitor().get(),
                     [self](const platform::Notification& n) {
                       if (auto me = self.lock()) me->reachabilityChanged(n);
                     });
}

void VMLogin::endNotifications() {
  platform::NSNotificationCenter::defaultCenter().removeObserver(this);
}

void VMLogin::dropWebView() {
  if (!vmWebView_) return;
  vmWebView_->removeFromSuperview();
  // Released after the current task: the view may be inside one of its own calls (a navigation
  // asking its delegate) when the page closes.
  platform::dispatchMainAsync([web = std::move(vmWebView_)] {});
  vmWebView_.reset();
}

void VMLogin::cleanWebView() {
  dropWebView();
  endNotifications();
}

void VMLogin::reachabilityChanged(const platform::Notification& notification) {
  auto monitor = platform::Reachability::fromNotificationObject(notification.object);
  if (!monitor) return;
  // Judged by the status this notice announced, so a loss and a return in quick succession
  // still show one alert.
  bool lost = monitor->currentReachabilityStatus() == platform::NotReachable;
  std::weak_ptr<VMLogin> self = weak_from_this();
  platform::dispatchMainAsync([self, lost] {
    auto me = self.lock();
    if (!me || !lost) return;
    if (!me->alert_) {
      me->alert_ = std::make_shared<platform::UIAlertView>(
          kNotice, kNoNetwork, std::weak_ptr<platform::UIAlertViewDelegate>(), kOK);
    }
    me->alert_->show();
  });
}

bool VMLogin::systemVersionAtLeast8() {
  // Read as a decimal number, as NSString's doubleValue would: "8.1.2" is 8.1.
  std::string version = platform::UIDevice::currentDevice().systemVersion();
  return std::strtod(version.c_str(), nullptr) >= 8.0;
}

void VMLogin::orientationChanged(const platform::Notification&) {
  if (!vmWebView_ || !systemVersionAtLeast8()) return;
  if (auto parent = rootView()) vmWebView_->setFrame(parent->bounds());
}

void VMLogin::layoutSubViews(platform::CGRect frame) {
  if (!vmWebView_ || systemVersionAtLeast8()) return;
  vmWebView_->setFrame(frame);
}

std::optional<VMLogin::Recognised> VMLogin::recogniseLoginResult(const std::string& url,
                                                                 const std::string& resultURL) {
  auto decoded = platform::stringByReplacingPercentEscapesUsingEncoding(url);
  if (!decoded) return std::nullopt;
  std::vector<std::string> pieces = split(*decoded, '?');
  if (pieces[0] != resultURL) return std::nullopt;
  Recognised out;
  if (pieces.size() < 2) return out;
  out.hasQuery = true;
  std::vector<std::string> items = split(pieces[1], '&');
  std::string mod = VMLoginSDKCommon::stringByComponentItem("mod=", items, 0);
  std::string token = VMLoginSDKCommon::stringByComponentItem("token=", items, 1);
  std::string uid = VMLoginSDKCommon::stringByComponentItem("uid=", items, 2);
  std::string uname = VMLoginSDKCommon::stringByComponentItem("username", items, 3);

  auto result = VMLoginResult::init();
  for (const auto& t : kVMLoginTypes) {
    if (mod != t.mod) continue;
    result->setType(t.type);
    if (mod == vmlogin::guest) {
      result->setGuestid(uid);
      result->setMobileInfo(uname);
    } else {
      result->setAccount(uname);
      result->setAccountid(uid);
    }
    break;
  }
  result->setUid(uid);
  result->setUname(uname);
  result->setToken(token);
  out.result = std::move(result);
  return out;
}

bool VMLogin::isFromLoginService(const platform::UIWebView& webView) {
  auto page = webView.navigationSourceURL();
  if (page && (platform::sameOrigin(*page, loginPageURL()) ||
               platform::sameOrigin(*page, loginResultURL())))
    return true;
  std::optional<platform::NSURL> source;
  if (page) source = platform::NSURL::URLWithString(*page);
  NSLog("login result from a page of another origin ignored: %s", originText(source).c_str());
  return false;
}

bool VMLogin::webViewShouldStartLoadWithRequest(platform::UIWebView& webView,
                                                const platform::NSURLRequest& request,
                                                platform::UIWebViewNavigationType) {
  // Only the login service's own pages sign the player in: the result address reached from any
  // other page (a link, a redirect, a script) is an ordinary navigation.
  auto recognised = recogniseLoginResult(request.url, loginResultURL());
  if (recognised && isFromLoginService(webView)) {
    if (!recognised->hasQuery) return true;
    if (successInfo_) {
      // Dropped before the call, so a callback that opens the page again keeps its new pair.
      SuccessBlock success = std::move(successInfo_);
      successInfo_ = nullptr;
      failureError_ = nullptr;
      cleanWebView();
      success(recognised->result);
    }
    return true;
  }
  // Held across the call: the bridge may ask to be removed while it handles the request.
  std::shared_ptr<VMLoginWebView> web = vmWebView_;
  if (web && web->handleRequest(request)) return false;
  return true;
}

void VMLogin::webViewDidStartLoad(platform::UIWebView&) {}

void VMLogin::webViewDidFinishLoad(platform::UIWebView& webView) {
  if (&webView == vmWebView_.get()) {
    platform::trace("login-page",
                    "loaded " + platform::traceURL(webView.currentPageURL().value_or("")));
  }
  VMLoginLoadingView::removeIndicatorView();
}

void VMLogin::webViewDidFailLoadWithError(platform::UIWebView&, const platform::NSError& error) {
  // The failing URL stays out: a login result URL carries the token.
  NSLog("login page load failed: %s %lld %s", error.domain.c_str(),
        static_cast<long long>(error.code), error.localizedDescription.c_str());
  VMLoginLoadingView::removeIndicatorView();
}

void VMLogin::removeView(platform::UIView& view) {
  view.removeFromSuperview();
  successInfo_ = nullptr;
  failureError_ = nullptr;
}

bool VMLogin::quickLogin(const std::string& url,
                         const std::optional<std::string>& sourceApplication) {
  if (sourceApplication && (*sourceApplication == "com.velmora.vmironmarch" ||
                            *sourceApplication == "com.velmora.ironmarch")) {
    VMLoginDataManager::shareManager().quickLoginWithOpenURL(url, sourceApplication);
  }
  TOLVAAuthorisation::handleOpenURL(url, weak_from_this());
  return true;
}

void VMLogin::onAuthResponse(const std::string& json) {
  std::optional<platform::Value> parsed = platform::parseJson(json);
  // Copied: the callback stays in the store and may replace itself while it runs.
  VMLoginDataManager::ResponseBlock response = VMLoginDataManager::shareManager().response();
  if (response) response(parsed ? *parsed : platform::Value());
}

void VMLogin::reset() {
  cleanWebView();
  successInfo_ = nullptr;
  failureError_ = nullptr;
  alert_.reset();
  deviceInfo_.reset();
  ++opening_;
}
