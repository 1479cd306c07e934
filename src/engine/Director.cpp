// The frame's delta is the animation interval: headless frames have no real render time to
// measure, and a fixed step keeps runs deterministic.
#include "engine/Director.h"

#include "platform/RunLoop.h"

namespace cocos2d {

Director* Director::getInstance() {
  static Director director;
  return &director;
}

void Director::setAnimationInterval(double interval) {
  interval_ = interval;
  if (timer_) platform::RunLoop::main().setTimerInterval(timer_, interval_);
}

void Director::pause() {
  paused_ = true;
}
void Director::resume() {
  paused_ = false;
}

void Director::startAnimation() {
  if (timer_) return;
  timer_ = platform::RunLoop::main().addTimer(interval_, interval_, [this] { mainLoop(); });
}

void Director::stopAnimation() {
  if (!timer_) return;
  platform::RunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}

void Director::purgeCachedData() {
  ++purges_;
}

void Director::mainLoop() {
  if (!paused_) scheduler_.update(static_cast<float>(interval_));
  ++frames_;
  if (frameObserver_) frameObserver_();
}

void Director::reset() {
  stopAnimation();
  glView_.reset();
  interval_ = 1.0 / 60;
  paused_ = false;
  frames_ = 0;
  purges_ = 0;
  dispatcher_.removeAllEventListeners();
  dispatcher_.setDispatchObserver(nullptr);
  scheduler_.unscheduleAll();
  scheduler_.removeAllFunctionsToBePerformedInCocosThread();
  frameObserver_ = nullptr;
}

}  // namespace cocos2d
