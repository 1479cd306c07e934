// The engine's application base. Constructing one makes it the shared application.
#pragma once

#include <string>

namespace cocos2d {

enum class LanguageType { ENGLISH, CHINESE };
enum class Platform { OS_LINUX, OS_IPHONE };

class Application {
 public:
  Application();
  // Virtual operations in their slot order.
  virtual ~Application();
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void setAnimationInterval(float interval);
  virtual void initGLContextAttrs() {}
  virtual LanguageType getCurrentLanguage();
  virtual const char* getCurrentLanguageCode();
  virtual Platform getTargetPlatform();
  virtual bool openURL(const std::string& url);
  virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

  static Application* getInstance();
  // Calls applicationDidFinishLaunching and, when it returns true, starts the display link.
  int run();
};

}  // namespace cocos2d
