#include "platform/UITabBarItem.h"

#include <utility>

namespace platform {

UITabBarItem::Appearance& UITabBarItem::appearance() {
  static Appearance a;
  return a;
}

UITextAttributes UITabBarItem::Appearance::titleTextAttributesForState(UIControlState state) const {
  auto it = byState_.find(state);
  return it == byState_.end() ? UITextAttributes{} : it->second;
}

void UITabBarItem::Appearance::setTitleTextAttributes(UITextAttributes attributes,
                                                      UIControlState state) {
  byState_[state] = std::move(attributes);
}

}  // namespace platform
