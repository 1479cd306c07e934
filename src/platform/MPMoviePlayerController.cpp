// Playback is a single-shot main run loop timer for the remaining time, so pausing is cancelling
// it and resuming is arming it again; a virtual clock makes a test's video end at once.
#include "platform/MPMoviePlayerController.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/DeviceProfile.h"
#include "platform/NSNotificationCenter.h"

namespace platform {

namespace {

uint64_t readBE(const std::string& b, size_t at, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Finds the payload [begin, end) of the first box of `type` among the boxes in [begin, end).
std::optional<std::pair<size_t, size_t>> findBox(const std::string& b, size_t begin, size_t end,
                                                 const char* type) {
  size_t at = begin;
  while (end - at >= 8) {
    uint64_t size = readBE(b, at, 4);
    size_t header = 8;
    if (size == 1) {  // 64-bit size follows the type
      if (end - at < 16) return std::nullopt;
      size = readBE(b, at + 8, 8);
      header = 16;
    } else if (size == 0) {  // box runs to the end
      size = end - at;
    }
    if (size < header || size > end - at) return std::nullopt;
    if (b.compare(at + 4, 4, type) == 0) return std::make_pair(at + header, at + size);
    at += size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> mp4Duration(const std::string& bytes) {
  auto moov = findBox(bytes, 0, bytes.size(), "moov");
  if (!moov) return std::nullopt;
  auto mvhd = findBox(bytes, moov->first, moov->second, "mvhd");
  if (!mvhd) return std::nullopt;
  size_t at = mvhd->first;
  size_t len = mvhd->second - at;
  if (len < 4) return std::nullopt;
  int version = static_cast<unsigned char>(bytes[at]);
  uint64_t timescale = 0, duration = 0;
  if (version == 0) {
    if (len < 4 + 16) return std::nullopt;
    timescale = readBE(bytes, at + 12, 4);
    duration = readBE(bytes, at + 16, 4);
    if (duration == 0xFFFFFFFFu) return std::nullopt;  // unknown
  } else if (version == 1) {
    if (len < 4 + 28) return std::nullopt;
    timescale = readBE(bytes, at + 20, 4);
    duration = readBE(bytes, at + 24, 8);
    if (duration == UINT64_MAX) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (timescale == 0) return std::nullopt;
  return static_cast<double>(duration) / static_cast<double>(timescale);
}

std::shared_ptr<MPMoviePlayerController> MPMoviePlayerController::initWithContentURL(
    const std::string& url) {
  std::string path = url;
  if (path.compare(0, 7, "file://") == 0) path = path.substr(7);
  return std::shared_ptr<MPMoviePlayerController>(new MPMoviePlayerController(path));
}

MPMoviePlayerController::MPMoviePlayerController(std::filesystem::path path)
    : path_(std::move(path)), view_(std::make_shared<UIView>()) {}

MPMoviePlayerController::~MPMoviePlayerController() {
  cancelTimer();
}

void MPMoviePlayerController::prepareToPlay() {
  if (prepared_) return;
  prepared_ = true;
  std::ifstream f(path_, std::ios::binary);
  if (!f) return;
  playable_ = true;
  // The header is read whole; the demo and test files are small, and a real movie's moov box
  // is found in the first pass either way.
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  duration_ = mp4Duration(bytes);
  if (!duration_) duration_ = DeviceProfile::current().number("video.duration", 0);
  if (*duration_ < 0) duration_ = 0;
}

double MPMoviePlayerController::currentPlaybackTime() const {
  double t = played_;
  if (state_ == MPMoviePlaybackStatePlaying) t += RunLoop::main().now() - runStarted_;
  return std::min(t, duration());
}

void MPMoviePlayerController::play() {
  prepareToPlay();
  if (state_ == MPMoviePlaybackStatePlaying) return;
  cancelTimer();  // a report of an earlier stop is overtaken by this playback's own end
  std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
  if (!playable_) {
    state_ = MPMoviePlaybackStatePlaying;
    timer_ = RunLoop::main().addTimer(0, 0, [weak] {
      if (auto self = weak.lock()) self->finish(MPMovieFinishReasonPlaybackError);
    });
    return;
  }
  state_ = MPMoviePlaybackStatePlaying;
  runStarted_ = RunLoop::main().now();
  timer_ = RunLoop::main().addTimer(std::max(0.0, duration() - played_), 0, [weak] {
    if (auto self = weak.lock()) self->finish(MPMovieFinishReasonPlaybackEnded);
  });
}

void MPMoviePlayerController::pause() {
  if (state_ != MPMoviePlaybackStatePlaying) return;
  played_ = currentPlaybackTime();
  cancelTimer();
  state_ = MPMoviePlaybackStatePaused;
}

void MPMoviePlayerController::stop() {
  // A stopped player keeps a pending report of its earlier stop.
  if (state_ != MPMoviePlaybackStatePlaying && state_ != MPMoviePlaybackStatePaused) return;
  cancelTimer();
  played_ = 0;
  state_ = MPMoviePlaybackStateStopped;
  std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
  timer_ = RunLoop::main().addTimer(0, 0, [weak] {
    if (auto self = weak.lock()) self->finish(MPMovieFinishReasonUserExited);
  });
}

void MPMoviePlayerController::cancelTimer() {
  if (timer_) RunLoop::main().cancelTimer(*timer_);
  timer_.reset();
}

void MPMoviePlayerController::finish(MPMovieFinishReason reason) {
  timer_.reset();
  played_ = 0;
  state_ = MPMoviePlaybackStateStopped;
  // Observers may drop their last reference to this player; keep it alive while posting.
  auto self = shared_from_this();
  Value info = Value::Dictionary{};
  info.set(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, static_cast<int>(reason));
  NSNotificationCenter::defaultCenter().postNotificationName(
      MPMoviePlayerPlaybackDidFinishNotification, this, std::move(info));
}

}  // namespace platform
