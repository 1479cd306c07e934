#include "platform/UIActivityIndicatorView.h"

namespace platform {

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : activityIndicatorViewStyle(style) {
  double side = style == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20;
  setFrame({0, 0, side, side});
  hidden = hidesWhenStopped;
}

void UIActivityIndicatorView::startAnimating() {
  animating_ = true;
  hidden = false;
}

void UIActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped) hidden = true;
}

}  // namespace platform
