#include "platform/UIScreen.h"

#include "platform/DeviceProfile.h"

namespace platform {

UIScreen& UIScreen::mainScreen() {
  static UIScreen s;
  return s;
}

CGRect UIScreen::bounds() const {
  auto& p = DeviceProfile::current();
  return {0, 0, p.number("screen.width", 375), p.number("screen.height", 667)};
}

double UIScreen::scale() const {
  return DeviceProfile::current().number("screen.scale", 2);
}

CGSize UIScreen::currentModeSize() const {
  auto& p = DeviceProfile::current();
  CGRect b = bounds();
  double s = scale();
  return {p.number("screen.modeWidth", b.width * s), p.number("screen.modeHeight", b.height * s)};
}

}  // namespace platform
