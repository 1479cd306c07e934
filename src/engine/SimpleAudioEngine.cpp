// Nothing plays headless; end() only marks the engine finished.
#include "engine/SimpleAudioEngine.h"

namespace CocosDenshion {

namespace {
bool ended = false;
}

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
  static SimpleAudioEngine engine;
  ended = false;
  return &engine;
}

void SimpleAudioEngine::end() {
  ended = true;
}
bool SimpleAudioEngine::hasEnded() {
  return ended;
}

}  // namespace CocosDenshion
