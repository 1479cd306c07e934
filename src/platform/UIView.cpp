// The view tree keeps strong references downward and weak ones upward, so a removed subtree
// goes away with its last owner.
#include "platform/UIView.h"

#include <algorithm>

#include "platform/UIWindow.h"

namespace platform {

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
  insertSubviewAtIndex(view, subviews_.size() + 1);
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index) {
  // A view cannot hold itself or one of its ancestors.
  if (!view || isDescendantOfView(view.get())) return;
  auto keep = view;  // removal below may drop the caller's last other reference
  keep->removeFromSuperview();
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superview_ = weak_from_this();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  std::rotate(it, it + 1, subviews_.end());
}

void UIView::removeFromSuperview() {
  auto self = weak_from_this().lock();  // the parent may hold the last reference
  auto parent = superview_.lock();
  superview_.reset();
  if (!parent) return;
  std::erase_if(parent->subviews_, [this](const auto& v) { return v.get() == this; });
}

bool UIView::isDescendantOfView(const UIView* view) const {
  if (!view) return false;
  if (view == this) return true;
  for (auto p = superview(); p; p = p->superview())
    if (p.get() == view) return true;
  return false;
}

std::shared_ptr<UIWindow> UIView::window() const {
  for (auto v = std::const_pointer_cast<UIView>(weak_from_this().lock()); v; v = v->superview())
    if (auto w = std::dynamic_pointer_cast<UIWindow>(v)) return w;
  return nullptr;
}

namespace {
// The view's origin in the coordinates of its topmost ancestor.
CGPoint originInRoot(const UIView* view) {
  CGPoint o;
  // The root's own frame is its place on the screen and is not counted.
  std::shared_ptr<UIView> parent = view->superview();
  for (const UIView* cur = view; parent; cur = parent.get(), parent = parent->superview()) {
    o.x += cur->frame().x;
    o.y += cur->frame().y;
  }
  return o;
}
}  // namespace

CGPoint UIView::convertPointToView(CGPoint p, const UIView* view) const {
  CGPoint from = originInRoot(this);
  CGPoint in = {p.x + from.x, p.y + from.y};
  if (!view) return in;
  CGPoint to = originInRoot(view);
  return {in.x - to.x, in.y - to.y};
}

bool UIView::pointInside(CGPoint p, const UIEvent*) const {
  return p.x >= 0 && p.y >= 0 && p.x < frame_.width && p.y < frame_.height;
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint p, const UIEvent* event) {
  if (hidden || !userInteractionEnabled || alpha < 0.01 || !pointInside(p, event)) return nullptr;
  // A copy: a subclass's hitTest may change the tree.
  auto subs = subviews_;
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    const CGRect& f = (*it)->frame();
    if (auto hit = (*it)->hitTest({p.x - f.x, p.y - f.y}, event)) return hit;
  }
  return weak_from_this().lock();
}

void UIView::setFrame(CGRect f) {
  bool resized = f.width != frame_.width || f.height != frame_.height;
  frame_ = f;
  if (resized) layoutSubviews();
}

void UIView::setBounds(CGRect b) {
  CGPoint c = center();
  setFrame({c.x - b.width / 2, c.y - b.height / 2, b.width, b.height});
}

void UIView::setCenter(CGPoint c) {
  frame_.x = c.x - frame_.width / 2;
  frame_.y = c.y - frame_.height / 2;
}

}  // namespace platform
