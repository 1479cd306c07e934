// Orientation answers come from the one config reader so they never disagree with each other.
#include "shell/rootview/RootViewController.h"

#include "engine/Application.h"
#include "engine/Director.h"
#include "shell/rootview/SimpleConfigParser.h"

// Accepts both orientations of the configured kind: with the landscape flag set, 3 and 4 give
// true, 1 and 2 give false.
bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
  if (SimpleConfigParser::getInstance()->isLanscape()) {
    return orientation == UIInterfaceOrientationLandscapeRight ||
           orientation == UIInterfaceOrientationLandscapeLeft;
  }
  return orientation == UIInterfaceOrientationPortrait ||
         orientation == UIInterfaceOrientationPortraitUpsideDown;
}

unsigned RootViewController::supportedInterfaceOrientations() {
  return SimpleConfigParser::getInstance()->isLanscape() ? UIInterfaceOrientationMaskLandscape
                                                         : UIInterfaceOrientationMaskPortrait;
}

// A landscape game may turn between its two landscape sides; a portrait one does not autorotate at
// all.
bool RootViewController::shouldAutorotate() {
  return SimpleConfigParser::getInstance()->isLanscape();
}

// The old orientation is ignored, as the new size is read from the GL view itself. The fractional
// part of width and height is dropped.
void RootViewController::didRotateFromInterfaceOrientation(int) {
  auto* glview =
      dynamic_cast<cocos2d::GLViewImpl*>(cocos2d::Director::getInstance()->getOpenGLView());
  // The cast gives null both when the director has no view yet and when the view is of another
  // type; either way there is no size to report.
  if (!glview || !glview->getEAGLView()) return;
  auto* view = glview->getEAGLView();
  if (auto* app = cocos2d::Application::getInstance())
    app->applicationScreenSizeChanged(static_cast<int>(view->getWidth()),
                                      static_cast<int>(view->getHeight()));
}
