// The posted callable holds only a static event name, so posting copies nothing that can dangle.
#include "shell/SDKUtilIOSImp.h"

#include <mutex>

#include "engine/Director.h"

namespace {
struct RelayRow {
  const char* message;
  const char* event;
};
// Lookup compares the whole string with case, so a message must be spelled exactly as in the left
// column; "LoginDataRefesh" matches, a corrected spelling would not.
constexpr RelayRow kRelayTable[] = {
    {"OnGiveUp", "pay_give_up"},
    {"OnWindowFocus", "on_window_focus"},
    {"OnFailure", "pay_failure"},
    {"OnSuccess", "pay_success"},
    {"VideoFinish", "play_video_end"},
    {"mmComeToForeground", "mm_come_to_foreground"},
    {"mmComeToBackground", "mm_come_to_background"},
    {"LoginDataRefesh", "login_data_refesh"},
    {"PushMessage", "push_message"},
};
}  // namespace

// The lock makes concurrent first calls take turns; the object is built inside the first of them
// and lives until static destruction.
SDKUtilIOSImp& SDKUtilIOSImp::sharedInstance() {
  static std::mutex lock;
  static SDKUtilIOSImp* instance = nullptr;
  std::lock_guard<std::mutex> guard(lock);
  if (!instance) {
    static SDKUtilIOSImp object;
    instance = &object;
  }
  return *instance;
}

// The pointer returned refers to a string literal, so callers may keep it and must not free it.
const char* SDKUtilIOSImp::eventForMessage(const std::string& message) {
  for (const auto& row : kRelayTable)
    if (message == row.message) return row.event;
  return nullptr;
}

void SDKUtilIOSImp::sendMessage(const std::string& message) {
  const char* event = eventForMessage(message);
  if (!event) return;
  // Dispatch runs on the engine's thread because script listeners must not be entered from the
  // caller's thread. "OnSuccess", for instance, arrives there as "pay_success".
  cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread([event] {
    cocos2d::EventCustom e(event);
    cocos2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&e);
  });
}
