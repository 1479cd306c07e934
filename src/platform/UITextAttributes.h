// Title text attributes, as the appearance proxies keep them.
#pragma once

#include <optional>

#include "platform/UIColor.h"
#include "platform/UIFont.h"

namespace platform {

// Title text attributes: NSForegroundColorAttributeName and NSFontAttributeName. Unset members
// are absent, as in a dictionary without the key.
struct UITextAttributes {
  std::optional<UIColor> foregroundColor;
  std::optional<UIFont> font;
  bool operator==(const UITextAttributes&) const = default;
};

}  // namespace platform
