// The navigation bar and the appearance proxy whose values new bars take.
#pragma once

#include <optional>

#include "platform/UITextAttributes.h"
#include "platform/UIView.h"

namespace platform {

class UINavigationBar : public UIView {
 public:
  // What a new bar starts with; all absent until the application sets them.
  struct Appearance {
    std::optional<UIColor> barTintColor;
    std::optional<UIColor> tintColor;
    UITextAttributes titleTextAttributes;
  };
  static Appearance& appearance();

  explicit UINavigationBar(CGRect frame = {});
  std::optional<UIColor> barTintColor;
  std::optional<UIColor> tintColor;
  UITextAttributes titleTextAttributes;
  bool translucent = true;
};

}  // namespace platform
