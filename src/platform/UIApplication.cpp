// URL opening never launches anything on this machine: the profile says which apps exist.
#include "platform/UIApplication.h"

#include <algorithm>

#include "platform/DeviceProfile.h"
#include "platform/NSNotificationCenter.h"
#include "platform/Trace.h"
#include "platform/UIAlertView.h"
#include "platform/UINavigationController.h"

namespace platform {

UIApplication& UIApplication::sharedApplication() {
  static UIApplication app;
  return app;
}

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& w) {
  keyWindow_ = w;
  addWindow(w);
}

void UIApplication::addWindow(const std::shared_ptr<UIWindow>& w) {
  if (!w) return;
  std::erase_if(windows_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : windows_)
    if (weak.lock() == w) return;
  windows_.push_back(w);
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
  std::vector<std::shared_ptr<UIWindow>> out;
  for (const auto& weak : windows_)
    if (auto w = weak.lock()) out.push_back(std::move(w));
  return out;
}

bool UIApplication::canOpenURL(const std::string& url) const {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
  if (scheme == "http" || scheme == "https") return true;
  const Value* schemes = DeviceProfile::current().at("installedSchemes");
  if (!schemes || !schemes->isArray()) return false;
  for (const auto& s : *schemes->array()) {
    if (!s.isString()) continue;
    std::string lower = *s.string();
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    if (lower == scheme) return true;
  }
  return false;
}

bool UIApplication::openURL(const std::string& url) {
  bool ok = canOpenURL(url);
  opened_.push_back(url);
  trace("open-url", traceURL(url));
  if (openObserver_) openObserver_(url, ok);
  return ok;
}

void UIApplication::receiveMemoryWarning() {
  NSNotificationCenter::defaultCenter().postNotificationName(
      UIApplicationDidReceiveMemoryWarningNotification, this);
  UIViewController::sendMemoryWarningToAll();
}

void UIApplication::postWillEnterForeground() {
  NSNotificationCenter::defaultCenter().postNotificationName(
      UIApplicationWillEnterForegroundNotification, this);
}

void UIApplication::postStatusBarFrameChange() {
  NSNotificationCenter::defaultCenter().postNotificationName(
      UIApplicationDidChangeStatusBarFrameNotification, this);
}

void UIApplication::reset() {
  statusBarHidden_ = false;
  idleTimerDisabled_ = false;
  keyWindow_.reset();
  windows_.clear();
  opened_.clear();
  UIAlertView::reset();
  resetAppearance();
  openObserver_ = nullptr;
}

}  // namespace platform
