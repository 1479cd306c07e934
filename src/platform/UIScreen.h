// The main screen: its size in points, scale and current mode, from the device profile.
#pragma once

#include "platform/UIView.h"

namespace platform {

class UIScreen {
 public:
  static UIScreen& mainScreen();
  CGRect bounds() const;           // points, from the device profile
  double scale() const;            // from the device profile
  CGSize currentModeSize() const;  // pixels of the current display mode
};

}  // namespace platform
