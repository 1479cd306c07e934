// The player posts its finish notification from inside itself, so its last reference is
// released on a later main-queue turn rather than inside the handler.
#include "shell/systemutil/SystemUtilIOSImp.h"

#include "engine/Director.h"
#include "platform/CommonCrypto.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSURLCache.h"
#include "platform/RunLoop.h"
#include "platform/UIApplication.h"
#include "platform/UIScreen.h"

namespace {

const char kVideoEndEvent[] = "play_video_end";

// The view the game draws in. The engine's EAGL view keeps no view hierarchy here, so the root
// view controller's view, which stands for it, takes the subviews.
std::shared_ptr<platform::UIView> gameView() {
  auto window = platform::UIApplication::sharedApplication().keyWindow();
  if (!window) return nullptr;
  auto root = window->rootViewController();
  return root ? root->view() : nullptr;
}

}  // namespace

SystemUtilIOSImp& SystemUtilIOSImp::sharedInstance() {
  // A function-local static: its initialisation is the lock on the class.
  static SystemUtilIOSImp sysImp;
  return sysImp;
}

std::string SystemUtilIOSImp::md5HexDigest(const std::string& text) {
  return platform::md5Hex(text.c_str(), platform::HexCase::Upper);
}

void SystemUtilIOSImp::doMovieFinishedNotification(const platform::Notification& notification) {
  platform::NSNotificationCenter::defaultCenter().removeObserver(
      this, platform::MPMoviePlayerPlaybackDidFinishNotification, notification.object);
  auto player = std::move(moviePlayer_);
  moviePlayer_.reset();
  if (player) {
    if (auto view = player->view()) view->removeFromSuperview();
    platform::RunLoop::main().post([player = std::move(player)] {});
  }
  cocos2d::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kVideoEndEvent);
}

void SystemUtilIOSImp::playVideo(const std::string&) {
  if (moviePlayer_) return;
  auto path = platform::NSBundle::main().pathForResource("piantou", "mp4");
  if (!path) {
    NSLog("piantou.mp4 not found in the bundle");
    platform::RunLoop::main().post([] {
      cocos2d::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kVideoEndEvent);
    });
    return;
  }
  auto player = platform::MPMoviePlayerController::initWithContentURL("file://" + path->string());
  if (!player) return;
  moviePlayer_ = player;
  platform::NSNotificationCenter::defaultCenter().addObserver(
      this, platform::MPMoviePlayerPlaybackDidFinishNotification, player.get(),
      [this](const platform::Notification& n) { doMovieFinishedNotification(n); });
  if (player->respondsToSetFullscreenAnimated()) {
    player->setFullscreen(true, false);
    player->controlStyle = platform::MPMovieControlStyleNone;
    platform::CGRect screen = platform::UIScreen::mainScreen().bounds();
    if (auto view = player->view()) {
      view->setBounds({0, 0, screen.width, screen.height});
      view->setCenter({screen.width / 2, screen.height / 2});
    }
    player->movieSourceType = platform::MPMovieSourceTypeFile;
    player->prepareToPlay();
  }
  if (auto view = player->view()) {
    if (auto window = platform::UIApplication::sharedApplication().keyWindow()) {
      window->addSubview(view);
    }
    player->shouldAutoplay = true;
  }
  // May finish at once (an unreadable file); the handler then clears moviePlayer_.
  player->play();
}

void SystemUtilIOSImp::pause() {
  if (moviePlayer_) moviePlayer_->pause();
}

void SystemUtilIOSImp::resume() {
  if (moviePlayer_ && moviePlayer_->playbackState() == platform::MPMoviePlaybackStatePaused) {
    moviePlayer_->play();
  }
}

void SystemUtilIOSImp::stop() {
  if (moviePlayer_) moviePlayer_->stop();
}

void SystemUtilIOSImp::loadWebView(const std::string& url, float x, float y, float width,
                                   float height) {
  auto& cookies = platform::NSHTTPCookieStorage::sharedHTTPCookieStorage();
  for (const auto& cookie : cookies.cookies()) cookies.deleteCookie(cookie);
  platform::NSURLCache::sharedURLCache().removeAllCachedResponses();

  if (!webView_) {
    auto& screen = platform::UIScreen::mainScreen();
    double modeWidth = screen.currentModeSize().width;
    double scale = modeWidth > 0 ? screen.bounds().width / modeWidth : 1.0;
    auto view = std::make_shared<platform::UIWebView>(
        platform::CGRect{x * scale, y * scale, width * scale, height * scale});
    webView_ = view;
    view->autoresizesSubviews = true;
    view->scalesPageToFit = true;
    view->autoresizingMask = platform::UIViewAutoresizingFlexibleWidth;
    view->backgroundColor = platform::UIColor::clearColor();
    view->opaque = false;
    if (auto scroll = view->scrollView()) {
      scroll->bounces = false;
      scroll->backgroundColor = platform::UIColor::clearColor();
    }
    if (auto parent = gameView()) parent->addSubview(view);
  }
  // A nil or empty text forms no URL: the view stays as it is.
  if (!url.empty()) webView_->loadRequest(platform::NSURLRequest::requestWithURL(url));
}

void SystemUtilIOSImp::removeWebView() {
  if (!webView_) return;
  webView_->removeFromSuperview();
  webView_.reset();
}
