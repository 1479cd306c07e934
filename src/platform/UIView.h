// UIKit-like views for a headless process: geometry, the layer's corner settings and the view
// tree with hit-testing. Nothing is drawn; views keep what a caller set so that layout and taps
// can be checked.
#pragma once

#include <memory>
#include <vector>

#include "platform/UIColor.h"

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

enum NSTextAlignment {
  NSTextAlignmentLeft = 0,
  NSTextAlignmentCenter = 1,
  NSTextAlignmentRight = 2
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

// The part of a view's layer that callers set; kept, not drawn.
struct CALayer {
  double cornerRadius = 0;
  bool masksToBounds = false;
};

// A touch's event; hit-testing takes one for the signature's sake, nothing reads it.
struct UIEvent {};

class UIWindow;

class UIView : public std::enable_shared_from_this<UIView> {
 public:
  explicit UIView(CGRect frame = {}) : frame_(frame) {}
  virtual ~UIView() = default;
  const CGRect& frame() const { return frame_; }
  // A change of size lays the subviews out again (layoutSubviews).
  void setFrame(CGRect f);
  CGRect bounds() const { return {0, 0, frame_.width, frame_.height}; }
  // Bounds keep the centre, as on the device; only the size of `b` is used.
  void setBounds(CGRect b);
  CGPoint center() const { return {frame_.x + frame_.width / 2, frame_.y + frame_.height / 2}; }
  void setCenter(CGPoint c);

  // Later subviews lie above earlier ones.
  void addSubview(const std::shared_ptr<UIView>& view);
  void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index);
  void bringSubviewToFront(const std::shared_ptr<UIView>& view);
  void removeFromSuperview();
  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  bool isDescendantOfView(const UIView* view) const;
  // The window the view lies in, if any.
  std::shared_ptr<UIWindow> window() const;

  // A point in this view's coordinates, in `view`'s; with no view, in the coordinates of the
  // topmost ancestor (the window when the view is in one).
  CGPoint convertPointToView(CGPoint p, const UIView* view) const;
  // The deepest visible, interaction-enabled descendant (or this view) containing `p`, given in
  // this view's coordinates; later subviews first. Hidden views, views with alpha below 0.01 and
  // views that take no interaction are skipped with their subtrees.
  virtual std::shared_ptr<UIView> hitTest(CGPoint p, const UIEvent* event);
  virtual bool pointInside(CGPoint p, const UIEvent* event) const;

  // Places the subviews after a change of size; plain views leave them where they are.
  virtual void layoutSubviews() {}

  CALayer& layer() { return layer_; }
  const CALayer& layer() const { return layer_; }

  bool hidden = false;
  int tag = 0;
  double alpha = 1;
  bool userInteractionEnabled = true;
  // Appearance and layout settings are only kept.
  UIColor backgroundColor = UIColor::clearColor();
  bool opaque = true;
  bool autoresizesSubviews = true;
  unsigned autoresizingMask = UIViewAutoresizingNone;

 private:
  CGRect frame_;
  CALayer layer_;
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
};

}  // namespace platform
