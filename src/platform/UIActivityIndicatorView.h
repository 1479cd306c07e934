// The activity indicator: animating or not, hidden while stopped unless told otherwise.
#pragma once

#include "platform/UIView.h"

namespace platform {

enum UIActivityIndicatorViewStyle {
  UIActivityIndicatorViewStyleWhiteLarge = 0,
  UIActivityIndicatorViewStyleWhite = 1,
  UIActivityIndicatorViewStyleGray = 2
};

// Hidden while stopped unless told otherwise, as on the device.
class UIActivityIndicatorView : public UIView {
 public:
  explicit UIActivityIndicatorView(
      UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  UIActivityIndicatorViewStyle activityIndicatorViewStyle;
  bool hidesWhenStopped = true;

 private:
  bool animating_ = false;
};

}  // namespace platform
