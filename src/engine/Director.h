// The director: frame interval, pause/resume, the display link (animation start/stop), and the
// main loop that updates the scheduler each frame while not paused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/EventDispatcher.h"
#include "engine/GLView.h"
#include "engine/Scheduler.h"

namespace cocos2d {

class Director {
 public:
  static Director* getInstance();

  void setOpenGLView(std::shared_ptr<GLView> view) { glView_ = std::move(view); }
  GLView* getOpenGLView() const { return glView_.get(); }

  void setAnimationInterval(double interval);
  double getAnimationInterval() const { return interval_; }
  void pause();
  void resume();
  bool isPaused() const { return paused_; }
  // The display link: a run-loop timer at the animation interval that calls mainLoop.
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return timer_ != 0; }
  void purgeCachedData();
  uint64_t purgeCount() const { return purges_; }

  EventDispatcher* getEventDispatcher() { return &dispatcher_; }
  Scheduler* getScheduler() { return &scheduler_; }

  // One frame: the scheduler update (unless paused), then drawing (nothing, headless).
  void mainLoop();
  uint64_t getTotalFrames() const { return frames_; }
  // Called after every frame; the host counts frames with it.
  void setFrameObserver(std::function<void()> observer) { frameObserver_ = std::move(observer); }

  // Back to a new director (tests).
  void reset();

 private:
  std::shared_ptr<GLView> glView_;
  double interval_ = 1.0 / 60;
  bool paused_ = false;
  uint64_t timer_ = 0;
  uint64_t frames_ = 0;
  uint64_t purges_ = 0;
  EventDispatcher dispatcher_;
  Scheduler scheduler_;
  std::function<void()> frameObserver_;
};

}  // namespace cocos2d
