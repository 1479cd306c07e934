// URL opening never launches anything on this machine: the profile says which apps exist.
#include "platform/UIKit.h"

#include <algorithm>

#include "platform/DeviceProfile.h"
#include "platform/NotificationCenter.h"
#include "platform/Trace.h"

namespace platform {

// The screen, windows and application share state through two process-wide objects, UIScreen and
// UIApplication. A window owns its root controller and keeps that controller's view at the bottom
// of its subviews; making it key also registers it with the application. The application refers to
// windows weakly, so whoever created a window must keep it alive. URL requests are checked against
// the profile, recorded, traced and then reported to the observer.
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
  // The mode defaults to points times scale: the fallback 375 by 667 at scale 2 gives 750 by 1334
  // pixels.
  return {p.number("screen.modeWidth", b.width * s), p.number("screen.modeHeight", b.height * s)};
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> vc) {
  // Setting the current root again is a no-op, so its controller does not hear viewWillAppear
  // twice.
  if (vc == root_) return;
  // The old view is removed only while it is still a direct subview of this window; one that has
  // moved elsewhere is left there.
  if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this)
    root_->view()->removeFromSuperview();
  root_ = std::move(vc);
  if (!root_) return;
  auto keep = root_;  // viewDidLoad may replace the root
  auto view = keep->view();
  view->setFrame(bounds());
  insertSubviewAtIndex(view, 0);
  keep->viewWillAppear(false);
}

void UIWindow::transitionToSize(CGSize size) {
  // The chain is copied before any callback runs, so a controller that presents or dismisses
  // another in viewWillTransitionToSize does not change who is visited, and the shared pointers
  // keep them all alive.
  std::vector<std::shared_ptr<UIViewController>> shown;
  for (auto vc = root_; vc; vc = vc->presentedViewController()) shown.push_back(vc);
  for (const auto& vc : shown) vc->viewWillTransitionToSize(size, nullptr);
  // The window must be resized before the loop below, which gives the views its new bounds. The
  // origin stays.
  setFrame({frame().x, frame().y, size.width, size.height});
  for (const auto& vc : shown)
    if (vc->isViewLoaded() && vc->view()->superview().get() == this) vc->view()->setFrame(bounds());
}

namespace {
// An orientation mask in words: the portrait bits (1 << 1, 1 << 2), the landscape bits (1 << 3,
// 1 << 4).
std::string orientationWords(unsigned mask) {
  // One bit of a pair is enough: 0x2 gives "portrait", 0x1A gives "portrait landscape" and 0 gives
  // "none".
  std::string words;
  if (mask & 0x6u) words = "portrait";
  if (mask & 0x18u) words += words.empty() ? "landscape" : " landscape";
  return words.empty() ? "none" : words;
}
}  // namespace

// The window must already be owned by a shared_ptr, or shared_from_this throws.
void UIWindow::makeKeyAndVisible() {
  hidden = false;
  UIApplication::sharedApplication().setKeyWindow(
      std::static_pointer_cast<UIWindow>(shared_from_this()));
  // As iOS does when a window becomes key: the root view controller says how it may be turned.
  if (root_) trace("orientations", orientationWords(root_->supportedInterfaceOrientations()));
}

bool UIWindow::isKeyWindow() const {
  return UIApplication::sharedApplication().keyWindow().get() == this;
}

UIApplication& UIApplication::sharedApplication() {
  static UIApplication app;
  return app;
}

// A null window clears the key window and leaves the list alone, since addWindow ignores null.
void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& w) {
  keyWindow_ = w;
  addWindow(w);
}

void UIApplication::addWindow(const std::shared_ptr<UIWindow>& w) {
  if (!w) return;
  // Expired entries are pruned on each add; a window already listed keeps its place.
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
  // Both "foo" and ":foo" lack a scheme and are refused.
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
  // Refused URLs are recorded too, in full; only the trace gets the traceURL form. The observer
  // runs last, so it already finds the URL in openedURLs().
  opened_.push_back(url);
  trace("open-url", traceURL(url));
  if (openObserver_) openObserver_(url, ok);
  return ok;
}

void UIApplication::receiveMemoryWarning() {
  NotificationCenter::defaultCenter().postNotificationName(
      UIApplicationDidReceiveMemoryWarningNotification, this);
  UIViewController::sendMemoryWarningToAll();
}

void UIApplication::postWillEnterForeground() {
  NotificationCenter::defaultCenter().postNotificationName(
      UIApplicationWillEnterForegroundNotification, this);
}

void UIApplication::postStatusBarFrameChange() {
  NotificationCenter::defaultCenter().postNotificationName(
      UIApplicationDidChangeStatusBarFrameNotification, this);
}

// The application object lives as long as the process, so its state would otherwise carry over.
// Windows are only forgotten here, not destroyed, and alerts and appearance values are cleared
// along with them.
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
