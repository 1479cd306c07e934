// MPMoviePlayerController stand-in: "plays" a video file headlessly for the video's own duration
// (the mvhd box of its MP4 header; the profile's "video.duration" when the file has none) on a
// main run loop timer, then posts MPMoviePlayerPlaybackDidFinishNotification on the main thread
// through NSNotificationCenter::defaultCenter(), with the player as object.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/RunLoop.h"
#include "platform/UIView.h"

namespace platform {

inline constexpr const char* MPMoviePlayerPlaybackDidFinishNotification =
    "MPMoviePlayerPlaybackDidFinishNotification";
// userInfo key of the finish notification; value a MPMovieFinishReason number.
inline constexpr const char* MPMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

enum MPMovieFinishReason {
  MPMovieFinishReasonPlaybackEnded = 0,
  MPMovieFinishReasonPlaybackError = 1,
  MPMovieFinishReasonUserExited = 2
};
enum MPMoviePlaybackState {
  MPMoviePlaybackStateStopped = 0,
  MPMoviePlaybackStatePlaying = 1,
  MPMoviePlaybackStatePaused = 2,
  MPMoviePlaybackStateInterrupted = 3
};
enum MPMovieControlStyle {
  MPMovieControlStyleNone = 0,
  MPMovieControlStyleEmbedded = 1,
  MPMovieControlStyleFullscreen = 2,
  MPMovieControlStyleDefault = MPMovieControlStyleEmbedded
};
enum MPMovieSourceType {
  MPMovieSourceTypeUnknown = 0,
  MPMovieSourceTypeFile = 1,
  MPMovieSourceTypeStreaming = 2
};

// Duration in seconds from an MP4 file's moov/mvhd box (versions 0 and 1); empty when the bytes
// hold no well-formed one or its timescale is 0. Bounds-checked: any bytes are safe.
std::optional<double> mp4Duration(const std::string& bytes);

class MPMoviePlayerController : public std::enable_shared_from_this<MPMoviePlayerController> {
 public:
  // initWithContentURL: with a file URL ("file://...") or a plain path.
  static std::shared_ptr<MPMoviePlayerController> initWithContentURL(const std::string& url);
  ~MPMoviePlayerController();

  const std::filesystem::path& contentPath() const { return path_; }
  std::shared_ptr<UIView> view() const { return view_; }

  // Presentation settings are only kept.
  bool respondsToSetFullscreenAnimated() const { return true; }
  void setFullscreen(bool on, bool /*animated*/ = false) { fullscreen_ = on; }
  bool isFullscreen() const { return fullscreen_; }
  MPMovieControlStyle controlStyle = MPMovieControlStyleDefault;
  MPMovieSourceType movieSourceType = MPMovieSourceTypeUnknown;
  bool shouldAutoplay = true;

  // Reads the file's duration (once). A missing or unreadable file makes play() finish at once
  // with MPMovieFinishReasonPlaybackError.
  void prepareToPlay();
  // Starts or continues playback; the finish notification comes when the remaining time ran out.
  void play();
  // Stops the clock; play() continues where it stopped.
  void pause();
  // Ends playback and rewinds. Playback that was under way (playing or paused) reports its end
  // with MPMovieFinishReasonUserExited on a later main-queue turn, so that whoever waits for the
  // finish notification is not left waiting after a skip.
  void stop();

  MPMoviePlaybackState playbackState() const { return state_; }
  double duration() const { return duration_.value_or(0); }
  double currentPlaybackTime() const;

 private:
  explicit MPMoviePlayerController(std::filesystem::path path);
  void finish(MPMovieFinishReason reason);
  void cancelTimer();

  std::filesystem::path path_;
  std::shared_ptr<UIView> view_;
  bool fullscreen_ = false;
  bool prepared_ = false;
  bool playable_ = false;
  std::optional<double> duration_;
  MPMoviePlaybackState state_ = MPMoviePlaybackStateStopped;
  double played_ = 0;      // seconds played before the current run
  double runStarted_ = 0;  // clock time the current run began
  std::optional<RunLoop::TimerId> timer_;
};

}  // namespace platform
