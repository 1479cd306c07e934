// The shared application is whichever Application was constructed last and still lives.
#include "engine/Application.h"

#include "engine/Director.h"

namespace cocos2d {

namespace {
Application*& shared() {
  static Application* app = nullptr;
  return app;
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

}  // namespace cocos2d
