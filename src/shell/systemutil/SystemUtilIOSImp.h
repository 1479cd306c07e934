// The iOS side of "SystemUtil": the process-wide owner of the opening-video player and of the
// embedded web view over the game view, so there is at most one of each.
#pragma once

#include <memory>
#include <string>

#include "platform/MPMoviePlayerController.h"
#include "platform/NSNotificationCenter.h"
#include "platform/UIWebView.h"

class SystemUtilIOSImp {
 public:
  // Created on first use, kept until exit.
  static SystemUtilIOSImp& sharedInstance();
  // Upper-case hexadecimal MD5 of the text's bytes up to its first zero byte.
  static std::string md5HexDigest(const std::string& text);

  // Handler of the player's finish notification: drops the player, then dispatches
  // "play_video_end" at once on the calling (main) thread.
  void doMovieFinishedNotification(const platform::Notification& notification);
  // Plays the bundle's "piantou.mp4" whatever the argument. While a video plays, a second call
  // is ignored; without the resource no player is made and "play_video_end" follows on the main
  // queue, so scripts waiting for the end carry on.
  void playVideo(const std::string& unused);
  void pause();
  void resume();  // only a paused player continues
  void stop();
  // Clears the shared cookies and URL cache on every call; the first call makes the web view
  // with the rectangle (display-mode pixels, origin top left), later ones only load the URL.
  void loadWebView(const std::string& url, float x, float y, float width, float height);
  void removeWebView();

  const std::shared_ptr<platform::MPMoviePlayerController>& moviePlayer() const {
    return moviePlayer_;
  }
  void setMoviePlayer(std::shared_ptr<platform::MPMoviePlayerController> p) {
    moviePlayer_ = std::move(p);
  }
  const std::shared_ptr<platform::UIWebView>& webView() const { return webView_; }
  void setWebView(std::shared_ptr<platform::UIWebView> v) { webView_ = std::move(v); }

 private:
  SystemUtilIOSImp() = default;
  std::shared_ptr<platform::MPMoviePlayerController> moviePlayer_;
  std::shared_ptr<platform::UIWebView> webView_;
};
