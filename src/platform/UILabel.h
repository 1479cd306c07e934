// A label: text with its font, colour and alignment; kept, never drawn.
#pragma once

#include <string>

#include "platform/UIColor.h"
#include "platform/UIFont.h"
#include "platform/UIView.h"

namespace platform {

// Labels take no touches by default, so a tap on a button's title reaches the button.
class UILabel : public UIView {
 public:
  explicit UILabel(CGRect frame = {}) : UIView(frame) { userInteractionEnabled = false; }
  std::string text;
  UIFont font = UIFont::systemFontOfSize(17);
  UIColor textColor = UIColor::blackColor();
  NSTextAlignment textAlignment = NSTextAlignmentLeft;
  int numberOfLines = 1;
};

}  // namespace platform
