#include "platform/UINavigationBar.h"

namespace platform {

UINavigationBar::Appearance& UINavigationBar::appearance() {
  static Appearance a;
  return a;
}

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
  const auto& a = appearance();
  barTintColor = a.barTintColor;
  tintColor = a.tintColor;
  titleTextAttributes = a.titleTextAttributes;
}

}  // namespace platform
