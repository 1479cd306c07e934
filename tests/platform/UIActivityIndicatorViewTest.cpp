// The activity indicator hides while stopped, unless told not to.
#include <gtest/gtest.h>

#include "UIKitTestSupport.h"
#include "platform/UIKit.h"

namespace {

using namespace platform;

// Starts and stops one indicator and checks that hidden follows the animation only while
// hidesWhenStopped is true, as it is at first.
class UIActivityIndicatorViewTest : public UIKitFixture {};

TEST_F(UIActivityIndicatorViewTest, ActivityIndicatorIsHiddenWhileStopped) {
  UIActivityIndicatorView spinner(UIActivityIndicatorViewStyleWhite);
  EXPECT_TRUE(spinner.hidden);
  spinner.startAnimating();
  EXPECT_TRUE(spinner.isAnimating());
  EXPECT_FALSE(spinner.hidden);
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.hidden);
  // With the flag off, stopping ends the animation but leaves the view showing.
  spinner.hidesWhenStopped = false;
  spinner.startAnimating();
  spinner.stopAnimating();
  EXPECT_FALSE(spinner.isAnimating());
  EXPECT_FALSE(spinner.hidden);
}

}  // namespace
