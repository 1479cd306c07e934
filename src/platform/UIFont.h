// A font by name and size; kept, never drawn.
#pragma once

#include <string>
#include <utility>

namespace platform {

struct UIFont {
  std::string fontName;
  double pointSize = 17;
  bool bold = false;
  static UIFont systemFontOfSize(double size) { return {"System", size, false}; }
  static UIFont boldSystemFontOfSize(double size) { return {"System-Bold", size, true}; }
  static UIFont fontWithName(std::string name, double size) { return {std::move(name), size}; }
  bool operator==(const UIFont&) const = default;
};

}  // namespace platform
