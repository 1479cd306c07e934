// The root view controller: its view is the engine's GL view; orientation follows config.json.
#pragma once

#include "platform/UIKit.h"

// The values double as bit positions in the masks below, so the two must change together.
enum UIInterfaceOrientation {
  UIInterfaceOrientationPortrait = 1,
  UIInterfaceOrientationPortraitUpsideDown = 2,
  UIInterfaceOrientationLandscapeRight = 3,
  UIInterfaceOrientationLandscapeLeft = 4,
};
constexpr unsigned UIInterfaceOrientationMaskPortrait = 2;
// Bits 3 and 4, the two landscape values: 8 + 16 = 24.
constexpr unsigned UIInterfaceOrientationMaskLandscape = 24;

class RootViewController : public platform::UIViewController {
 public:
  bool shouldAutorotateToInterfaceOrientation(int orientation);
  unsigned supportedInterfaceOrientations() override;
  bool shouldAutorotate() override;
  void didRotateFromInterfaceOrientation(int fromOrientation);
  bool prefersStatusBarHidden() override { return true; }
};
