// The tab bar item's appearance proxy: title text attributes by control state.
#pragma once

#include <map>

#include "platform/UIControl.h"
#include "platform/UITextAttributes.h"

namespace platform {

class UITabBarItem {
 public:
  class Appearance {
   public:
    // titleTextAttributesForState:; a state never set gives empty attributes.
    UITextAttributes titleTextAttributesForState(UIControlState state) const;
    void setTitleTextAttributes(UITextAttributes attributes, UIControlState state);
    void reset() { byState_.clear(); }

   private:
    std::map<UIControlState, UITextAttributes> byState_;
  };
  static Appearance& appearance();
};

}  // namespace platform
