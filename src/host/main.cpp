// The host program: plays the operating system for the shell. It builds the platform from a
// bundle, a home directory and a device profile, launches the application as iOS would, feeds
// lifecycle events from an events file, and drives the main run loop until a limit is reached.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "EventFeed.h"
#include "HostOptions.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LuaStack.h"
#include "platform/HTTPTransfer.h"
#include "platform/Home.h"
#include "platform/NSBundle.h"
#include "platform/RunLoop.h"
#include "platform/Trace.h"
#include "platform/webview/DevToolsBrowser.h"
#include "shell/AppController.h"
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

// SIGINT and SIGTERM end the run as the system's termination would. One thread takes them from a
// signalfd, started before anything else so that a signal is taken even while the main thread is
// blocked opening an input file (a FIFO with no writer). Until the application has launched
// nothing needs closing in order, so a signal then ends the process at once; afterwards it is
// delivered as termination on the main run loop. stop() wakes the thread through a pipe and
// joins it, so it never posts to a run loop that is going away; a signal taken before then is
// the run's way out and sets its exit status.
class SignalWatcher {
 public:
  explicit SignalWatcher(const sigset_t& sigs) {
    signals_ = signalfd(-1, &sigs, SFD_CLOEXEC);
    if (signals_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { watch(); });
  }
  ~SignalWatcher() {
    stop();
    for (int fd : {signals_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // From now on a signal is delivered to `controller` as termination.
  void launched(AppController& controller) {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_ = &controller;
  }
  // The signal that ended the run, 0 when none did. After stop().
  int takenSignal() const { return signal_; }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    if (thread_.joinable()) {
      char c = 0;
      ssize_t ignored = write(wake_[1], &c, 1);
      (void)ignored;
      thread_.join();
    }
  }

 private:
  void watch() {
    for (;;) {
      pollfd fds[2] = {{signals_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      signalfd_siginfo info{};
      if (read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      int sig = static_cast<int>(info.ssi_signo);
      if (!controller_) _exit(128 + sig);
      signal_ = sig;
      AppController* controller = controller_;
      platform::httpAbandonAll();  // a synchronous fetch on the main thread returns at once
      platform::RunLoop::main().post([controller] {
        controller->applicationWillTerminate();
        platform::RunLoop::main().stop();
      });
      return;
    }
  }

  std::mutex mutex_;
  bool stopping_ = false;
  AppController* controller_ = nullptr;
  int signal_ = 0;
  int signals_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  // Signals are taken by one thread from a signalfd, so the main thread is never interrupted.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  platform::httpGlobalInit();  // before any thread that might make a transfer
  SignalWatcher signals(sigs);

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
    if (runSkeletonDump(skeleton, atlas, opt.scale, std::cout) != 0) {
      fprintf(stderr, "gameshell: cannot dump skeleton %s with atlas %s\n",
              opt.dumpSkeleton.c_str(), opt.atlas.c_str());
      return 2;
    }
    return 0;
  }

  if (int status = applyHostOptions(opt)) return status;
  platform::NSBundle& bundle = platform::NSBundle::main();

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

  long frames = 0;
  if (opt.frames) {
    long limit = *opt.frames;
    if (limit == 0) loop.stop();
    cocos2d::Director::getInstance()->setFrameObserver([&frames, limit] {
      if (++frames >= limit) platform::RunLoop::main().stop();
    });
  }

  AppController controller;
  EventFeed feed(controller);
  std::string eventsError;
  if (!opt.events.empty() && !feed.open(opt.events, &eventsError)) {
    fprintf(stderr, "gameshell: cannot read events file %s: %s\n", opt.events.c_str(),
            eventsError.c_str());
    return 2;
  }
  // Every way out from here (the limits, quit, a signal, os.exit) shuts down through these.
  if (screenshots) {
    shell::startWebViewScreenshots(*screenshots);
    cocos2d::Application::addShutdownHook([] { shell::stopWebViewScreenshots(); });
  }
  cocos2d::Application::addShutdownHook([] { platform::httpAbandonAll(); });
  cocos2d::Application::addShutdownHook([] { platform::shutdownBrowser(); });
  cocos2d::Application::addShutdownHook([&feed] { feed.close(); });
  cocos2d::Application::addShutdownHook([&signals] { signals.stop(); });

  signals.launched(controller);
  controller.applicationDidFinishLaunchingWithOptions();
  controller.applicationDidBecomeActive();

  std::optional<double> until;
  if (opt.seconds) until = loop.now() + *opt.seconds;
  if (!loop.stopped()) loop.run(until);

  cocos2d::Application::shutdown();
  // os.exit never comes here: its code is the status. Then a signal, then a failed run.
  int scriptErrors = cocos2d::LuaStack::uncaughtErrors();
  if (scriptErrors > 0) fprintf(stderr, "gameshell: %d script error(s)\n", scriptErrors);
  if (signals.takenSignal() != 0) return 128 + signals.takenSignal();
  return scriptErrors > 0 || feed.failures() > 0 ? 1 : 0;
}
