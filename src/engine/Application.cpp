// The shared application is whichever Application was constructed last and still lives.
#include "engine/Application.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/Director.h"
#include "engine/LuaEngine.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"

namespace cocos2d {

namespace {
Application*& shared() {
  static Application* app = nullptr;
  return app;
}
struct Teardown {
  std::mutex mutex;
  std::vector<std::function<void()>> hooks;
  bool done = false;
};
Teardown& teardown() {
  static Teardown t;
  return t;
}

}  // namespace

Application::Application() {
  shared() = this;
}
Application::~Application() {
  if (shared() == this) shared() = nullptr;
}

void Application::setAnimationInterval(float interval) {
  Director::getInstance()->setAnimationInterval(interval);
}
LanguageType Application::getCurrentLanguage() {
  return LanguageType::CHINESE;
}
const char* Application::getCurrentLanguageCode() {
  return "zh";
}
Platform Application::getTargetPlatform() {
  return Platform::OS_IPHONE;
}
bool Application::openURL(const std::string&) {
  return false;
}
void Application::applicationScreenSizeChanged(int, int) {}

Application* Application::getInstance() {
  return shared();
}

int Application::run() {
  if (!applicationDidFinishLaunching()) return 1;
  Director::getInstance()->startAnimation();
  return 0;
}

void Application::addShutdownHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(teardown().mutex);
  teardown().hooks.push_back(std::move(hook));
}

void Application::shutdown() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard<std::mutex> lock(teardown().mutex);
    if (teardown().done) return;
    teardown().done = true;
    hooks.swap(teardown().hooks);
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  // Nothing queued for the main thread runs any more, so workers finishing their last task
  // cannot wait on it, and no callback reaches a closed script state.
  platform::RunLoop::main().close();
  platform::stopWorkers();
  Director::getInstance()->setFrameObserver(nullptr);
  LuaEngine::destroyInstance();
  fflush(stdout);
  fflush(stderr);
}

void Application::exitProcess(int status) {
  shutdown();
  std::exit(status);
}

}  // namespace cocos2d
