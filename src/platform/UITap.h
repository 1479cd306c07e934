// A finger's tap on a control found by its title, for the host's "tap TITLE" event and for tests.
#pragma once

#include <string_view>

namespace platform {

// Taps the frontmost enabled control titled `title`: first the buttons of the alerts on screen
// (the frontmost alert first; the tap dismisses it), then the bar buttons of the front view
// controller's navigation bar (the key window's root, or the last controller it presents in
// turn), then the buttons in that controller's view tree, frontmost first. Bar and view buttons
// are touched through hit-testing at their centre: what lies on top there takes the touch (an
// overlay swallows it; another enabled control gets it). Only visible controls count. False when
// there is no such control.
bool tapControlTitled(std::string_view title);

}  // namespace platform
