// The simple audio engine, silent: it keeps only the state a caller can ask about.
#pragma once

namespace CocosDenshion {

class SimpleAudioEngine {
 public:
  static SimpleAudioEngine* getInstance();
  static void end();
  void pauseBackgroundMusic() { musicPaused_ = true; }
  void resumeBackgroundMusic() { musicPaused_ = false; }
  bool isBackgroundMusicPaused() const { return musicPaused_; }
  static bool hasEnded();

 private:
  bool musicPaused_ = false;
};

}  // namespace CocosDenshion
