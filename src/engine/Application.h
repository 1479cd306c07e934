// The engine's application base. Constructing one makes it the shared application.
#pragma once

#include <functional>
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

  // Tears the process down before static objects go: the hooks (last added first), then the
  // main run loop closes, the worker threads stop and the script state closes. Every way out
  // runs it; only the first call does anything.
  static void shutdown();
  // A hook for shutdown, for what the host itself runs (its threads, its transfers).
  static void addShutdownHook(std::function<void()> hook);
  // os.exit: shuts down, then ends the process with `status`.
  [[noreturn]] static void exitProcess(int status);
};

}  // namespace cocos2d
