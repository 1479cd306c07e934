// UIKit-like application objects for a headless process: the application (status bar, idle
// timer, key window, URL opening answered from the device profile), the main screen, views,
// windows and view controllers. Views only keep geometry and hierarchy; nothing is drawn.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct CGRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CGRect&) const = default;
};
struct CGSize {
  double width = 0, height = 0;
  bool operator==(const CGSize&) const = default;
};
struct CGPoint {
  double x = 0, y = 0;
  bool operator==(const CGPoint&) const = default;
};
struct UIColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  static UIColor clearColor() { return {0, 0, 0, 0}; }
  static UIColor blackColor() { return {0, 0, 0, 1}; }
  static UIColor whiteColor() { return {1, 1, 1, 1}; }
  bool operator==(const UIColor&) const = default;
};
// UIViewAutoresizing bits.
enum : unsigned {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1,
  UIViewAutoresizingFlexibleWidth = 2,
  UIViewAutoresizingFlexibleRightMargin = 4,
  UIViewAutoresizingFlexibleTopMargin = 8,
  UIViewAutoresizingFlexibleHeight = 16,
  UIViewAutoresizingFlexibleBottomMargin = 32
};

class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const;           // points, from the device profile
  double scale() const;            // from the device profile
  CGSize currentModeSize() const;  // pixels of the current display mode
};

class UIViewController;

class UIView : public std::enable_shared_from_this<UIView> {
 public:
  explicit UIView(CGRect frame = {}) : frame_(frame) {}
  virtual ~UIView() = default;
  const CGRect& frame() const { return frame_; }
  void setFrame(CGRect f) { frame_ = f; }
  CGRect bounds() const { return {0, 0, frame_.width, frame_.height}; }
  void addSubview(const std::shared_ptr<UIView>& view);
  void removeFromSuperview();
  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  // Bounds keep the centre, as on the device; only the size of `b` is used.
  void setBounds(CGRect b);
  CGPoint center() const { return {frame_.x + frame_.width / 2, frame_.y + frame_.height / 2}; }
  void setCenter(CGPoint c);
  bool hidden = false;
  int tag = 0;
  // Appearance and layout settings are only kept.
  UIColor backgroundColor = UIColor::clearColor();
  bool opaque = true;
  bool autoresizesSubviews = true;
  unsigned autoresizingMask = UIViewAutoresizingNone;

 private:
  CGRect frame_;
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
};

class UIViewController {
 public:
  virtual ~UIViewController() = default;
  virtual std::shared_ptr<UIView> view() { return view_; }
  void setView(std::shared_ptr<UIView> v) { view_ = std::move(v); }
  bool wantsFullScreenLayout = false;
  // Presentation stack (modal controllers shown over this one).
  void presentViewController(std::shared_ptr<UIViewController> vc);
  void dismissViewController();
  std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }

  virtual bool shouldAutorotate() { return true; }
  virtual unsigned supportedInterfaceOrientations() { return 30; }
  virtual bool prefersStatusBarHidden() { return false; }

 private:
  std::shared_ptr<UIView> view_;
  std::shared_ptr<UIViewController> presented_;
};

class UIWindow : public UIView {
 public:
  using UIView::UIView;
  void setRootViewController(std::shared_ptr<UIViewController> vc) { root_ = std::move(vc); }
  std::shared_ptr<UIViewController> rootViewController() const { return root_; }
  void makeKeyAndVisible();
  bool isKeyWindow() const;

 private:
  std::shared_ptr<UIViewController> root_;
};

class UIApplication {
 public:
  static UIApplication& sharedApplication();

  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
  void setKeyWindow(const std::shared_ptr<UIWindow>& w) { keyWindow_ = w; }

  // A URL can be opened when its scheme is one the profile lists under "installedSchemes"
  // (or http/https). Opened URLs are recorded.
  bool canOpenURL(const std::string& url) const;
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void clearOpenedURLs() { opened_.clear(); }
  // Observers see every openURL call (the host prints them when tracing).
  void setOpenURLObserver(std::function<void(const std::string&, bool)> observer) {
    openObserver_ = std::move(observer);
  }

  void reset();

 private:
  bool statusBarHidden_ = false;
  bool idleTimerDisabled_ = false;
  std::weak_ptr<UIWindow> keyWindow_;
  std::vector<std::string> opened_;
  std::function<void(const std::string&, bool)> openObserver_;
};

}  // namespace platform
