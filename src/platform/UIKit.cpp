// URL opening never launches anything on this machine: the profile says which apps exist.
#include "platform/UIKit.h"

#include <algorithm>

#include "platform/DeviceProfile.h"

namespace platform {

UIScreen& UIScreen::mainScreen() {
  static UIScreen s;
  return s;
}

CGRect UIScreen::bounds() const {
  auto& p = DeviceProfile::current();
  return {0, 0, p.number("screen.width", 375), p.number("screen.height", 667)};
}

double UIScreen::scale() const {
  return DeviceProfile::current().number("screen.scale", 2);
}

CGSize UIScreen::currentModeSize() const {
  auto& p = DeviceProfile::current();
  CGRect b = bounds();
  double s = scale();
  return {p.number("screen.modeWidth", b.width * s), p.number("screen.modeHeight", b.height * s)};
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
  if (!view || view.get() == this) return;
  view->removeFromSuperview();
  subviews_.push_back(view);
  view->superview_ = weak_from_this();
}

void UIView::removeFromSuperview() {
  auto parent = superview_.lock();
  if (!parent) return;
  auto self = shared_from_this();
  std::erase(parent->subviews_, self);
  superview_.reset();
}

void UIView::setBounds(CGRect b) {
  CGPoint c = center();
  frame_.width = b.width;
  frame_.height = b.height;
  setCenter(c);
}

void UIView::setCenter(CGPoint c) {
  frame_.x = c.x - frame_.width / 2;
  frame_.y = c.y - frame_.height / 2;
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> vc) {
  presented_ = std::move(vc);
}

void UIViewController::dismissViewController() {
  presented_.reset();
}

void UIWindow::makeKeyAndVisible() {
  hidden = false;
  UIApplication::sharedApplication().setKeyWindow(
      std::static_pointer_cast<UIWindow>(shared_from_this()));
}

bool UIWindow::isKeyWindow() const {
  return UIApplication::sharedApplication().keyWindow().get() == this;
}

UIApplication& UIApplication::sharedApplication() {
  static UIApplication app;
  return app;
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
  if (openObserver_) openObserver_(url, ok);
  return ok;
}

void UIApplication::reset() {
  statusBarHidden_ = false;
  idleTimerDisabled_ = false;
  keyWindow_.reset();
  opened_.clear();
  openObserver_ = nullptr;
}

}  // namespace platform
