// The host program: plays the operating system for the shell. It builds the platform from a
// bundle, a home directory and a device profile, launches the application as iOS would, feeds
// lifecycle events from an events file, and drives the main run loop until a limit is reached.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "EventFeed.h"
#include "HostOptions.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/HTTPTransfer.h"
#include "platform/Home.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Trace.h"
#include "platform/webview/DevToolsBrowser.h"
#include "shell/AppController.h"
#include "shell/SDKUtilIOSImp.h"
#include "shell/WebViewScreenshots.h"
#include "skeleton/SkeletonDump.h"

namespace {

// --trace: every trace line, from whichever thread traces it, as one write.
void tracePrint(std::string_view kind, std::string_view detail) {
  std::string out = "trace: ";
  out += kind;
  if (!detail.empty()) {
    out += ' ';
    out += detail;
  }
  out += '\n';
  fwrite(out.data(), 1, out.size(), stdout);
  fflush(stdout);
}

// SIGINT and SIGTERM end the run as the system's termination would. One thread takes them with
// sigwait; stop() wakes it with a signal of its own and joins it, so it never posts to a run loop
// that is going away.
class SignalWatcher {
 public:
  SignalWatcher(const sigset_t& sigs, AppController& controller) {
    thread_ = std::thread([this, sigs, &controller] {
      int sig = 0;
      if (sigwait(&sigs, &sig) != 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      platform::httpAbandonAll();  // a synchronous fetch on the main thread returns at once
      platform::RunLoop::main().post([&controller] {
        controller.applicationWillTerminate();
        platform::RunLoop::main().stop();
      });
    });
  }
  ~SignalWatcher() { stop(); }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  std::mutex mutex_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  // Signals are taken by one thread with sigwait, so the main thread is never interrupted.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  platform::httpGlobalInit();  // before any thread that might make a transfer

  HostOptions opt;
  if (std::optional<int> status = parseHostOptions(argc, argv, opt)) return *status;

  if (!opt.dumpSkeleton.empty()) {
    if (opt.atlas.empty()) {
      fprintf(stderr, "gameshell: --dump-skeleton needs --atlas FILE\n");
      return 2;
    }
    // Paths on the command line are the user's, relative to the working directory.
    std::error_code ec;
    std::string skeleton = std::filesystem::absolute(opt.dumpSkeleton, ec).string();
    std::string atlas = std::filesystem::absolute(opt.atlas, ec).string();
    return runSkeletonDump(skeleton, atlas, opt.scale, std::cout);
  }

  if (int status = applyHostOptions(opt)) return status;
  platform::Bundle& bundle = platform::Bundle::main();

  std::optional<std::filesystem::path> screenshots;
  if (!opt.screenshots.empty()) {
    std::string why;
    screenshots = shell::prepareScreenshotDirectory(opt.screenshots, &why);
    if (!screenshots) {
      fprintf(stderr, "gameshell: cannot use screenshot directory %s: %s\n",
              opt.screenshots.c_str(), why.c_str());
      return 2;
    }
  }

  auto* files = cocos2d::FileUtils::getInstance();
  files->setSearchPaths({bundle.path().string()});
  files->setWritablePath(platform::Home::current().documents().string());

  platform::RunLoop& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  loop.setVirtualClock(opt.virtualTime);

  if (opt.trace) platform::addTraceObserver(tracePrint);
  // Traced with or without --trace: the events feed may await them.
  cocos2d::Director::getInstance()->getEventDispatcher()->setDispatchObserver(
      [](const std::string& name) { platform::trace("dispatch", platform::traceField(name)); });

  int exitCode = 0;
  long frames = 0;
  if (opt.frames) {
    long limit = *opt.frames;
    if (limit == 0) loop.stop();
    cocos2d::Director::getInstance()->setFrameObserver([&frames, limit] {
      if (++frames >= limit) platform::RunLoop::main().stop();
    });
  }

  AppController controller;
  EventFeed feed(controller, exitCode);
  std::string eventsError;
  if (!opt.events.empty() && !feed.open(opt.events, &eventsError)) {
    fprintf(stderr, "gameshell: cannot read events file %s: %s\n", opt.events.c_str(),
            eventsError.c_str());
    return 2;
  }
  SignalWatcher signals(sigs, controller);
  // Every way out from here (the limits, quit, a signal, os.exit) shuts down through these.
  if (screenshots) {
    shell::startWebViewScreenshots(*screenshots);
    cocos2d::Application::addShutdownHook([] { shell::stopWebViewScreenshots(); });
  }
  cocos2d::Application::addShutdownHook([] { platform::httpAbandonAll(); });
  cocos2d::Application::addShutdownHook([] { platform::shutdownBrowser(); });
  cocos2d::Application::addShutdownHook([&feed] { feed.close(); });
  cocos2d::Application::addShutdownHook([&signals] { signals.stop(); });

  controller.applicationDidFinishLaunchingWithOptions();
  controller.applicationDidBecomeActive();

  std::optional<double> until;
  if (opt.seconds) until = loop.now() + *opt.seconds;
  if (!loop.stopped()) loop.run(until);

  cocos2d::Application::shutdown();
  return exitCode;
}
