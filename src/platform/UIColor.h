// A colour's components, 0 to 1; kept, never drawn.
#pragma once

#include <cstdint>

namespace platform {

struct UIColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  static UIColor colorWithRed(double red, double green, double blue, double alpha) {
    return {red, green, blue, alpha};
  }
  // 0xRRGGBB, each component 0-255.
  static UIColor colorWithRGB(uint32_t rgb, double alpha = 1) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
  }
  static UIColor clearColor() { return {0, 0, 0, 0}; }
  static UIColor blackColor() { return {0, 0, 0, 1}; }
  static UIColor whiteColor() { return {1, 1, 1, 1}; }
  static UIColor redColor() { return {1, 0, 0, 1}; }
  bool operator==(const UIColor&) const = default;
};

}  // namespace platform
