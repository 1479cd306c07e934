// The movie player's clock and its finish notice, on a virtual run loop clock; MP4 durations
// from hand-made headers; and the notification centre it posts through.
#include <gtest/gtest.h>

#include "platform/DeviceProfile.h"
#include "platform/MPMoviePlayerController.h"
#include "platform/NSNotificationCenter.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

// Builds tiny MP4 files from big-endian numbers and nested boxes, checks the duration read from
// them, and plays such files on a virtual clock. The player fixture resets the main run loop and
// the device profile, which tests share, and its observer records the time and reason of each
// finish notice. A test starts a player, runs the loop for some seconds and then looks at what was
// recorded. The notification centre test uses a centre of its own and needs no run loop.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
// The size counts its own 8 header bytes, so an empty box says 8. The type has to be exactly four
// characters for that sum to hold.
std::string box(const char* type, const std::string& payload) {
  return be32(static_cast<uint32_t>(8 + payload.size())) + type + payload;
}
// An mvhd payload of version 0 or 1 with the given timescale and duration.
std::string mvhd(int version, uint32_t timescale, uint64_t duration) {
  std::string p(1, static_cast<char>(version));
  p += std::string(3, '\0');
  // Version 1 has two 8-byte times and an 8-byte duration, written as two halves; version 0 has
  // 4-byte fields. Any other version is laid out like 0, so the version 2 case is wrong in its
  // version number alone.
  if (version == 1) {
    p += std::string(16, '\0') + be32(timescale) + be32(duration >> 32) +
         be32(static_cast<uint32_t>(duration));
  } else {
    p += std::string(8, '\0') + be32(timescale) + be32(static_cast<uint32_t>(duration));
  }
  // The zeros fill the remaining fixed fields: 4 + 16 + 80 = 100 bytes for version 0 and 4 + 28 +
  // 80 = 112 for version 1.
  return p + std::string(80, '\0');
}

TEST(Mp4Duration, FromHeaderBoxes) {
  std::string ftyp = box("ftyp", "isom" + be32(512) + "isomiso2");
  // Duration is units divided by timescale: 2000 / 1000 = 2.0 and 900 / 600 = 1.5. The substr(0,
  // 20) case keeps 20 bytes of an mvhd box that still claims 108, inside a moov whose own size is
  // right.
  struct Case {
    std::string bytes;
    std::optional<double> duration;
  } cases[] = {
      {ftyp + box("moov", box("mvhd", mvhd(0, 1000, 2000))), 2.0},
      {ftyp + box("free", "xx") + box("moov", box("trak", "") + box("mvhd", mvhd(1, 600, 900))),
       1.5},
      {ftyp + box("moov", box("mvhd", mvhd(0, 0, 10))), std::nullopt},     // no timescale
      {ftyp + box("moov", box("mvhd", mvhd(2, 1000, 10))), std::nullopt},  // unknown version
      {ftyp + box("mdat", box("mvhd", mvhd(0, 1000, 10))), std::nullopt},  // not in moov
      {ftyp + box("moov", box("mvhd", mvhd(0, 1000, 2000)).substr(0, 20)), std::nullopt},
      {be32(0xFFFFFF00) + "moov" + box("mvhd", mvhd(0, 1000, 2000)), std::nullopt},  // oversize
      {be32(1) + "moov" + std::string(8, '\xff'), std::nullopt},  // 64-bit size past the end
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mp4Duration(c.bytes), c.duration);
  // Every truncation of a good file is either complete or refused, never read past.
  std::string good = cases[0].bytes;
  // The moov box comes last in this file, so each shorter prefix cuts it or lacks it, and none has
  // a duration.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(mp4Duration(good.substr(0, n)), std::nullopt);
}

class MoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::resetPlatform(testsupport::Clock::Virtual);
    token_ = NSNotificationCenter::defaultCenter().addObserver(
        this, MPMoviePlayerPlaybackDidFinishNotification, nullptr, [this](const Notification& n) {
          EXPECT_TRUE(RunLoop::main().isMainThread());
          finished_.push_back(
              {RunLoop::main().now(),
               n.userInfo.find(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey)->asInteger(-1)});
        });
  }
  void TearDown() override {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    RunLoop::main().reset();
    RunLoop::main().setVirtualClock(false);
  }
  std::shared_ptr<MPMoviePlayerController> player(const std::string& bytes) {
    testsupport::writeFile(dir_ / "piantou.mp4", bytes);
    return MPMoviePlayerController::initWithContentURL("file://" + (dir_ / "piantou.mp4").string());
  }
  void runFor(double seconds) { RunLoop::main().run(RunLoop::main().now() + seconds); }

  testsupport::TempDir dir_;
  NSNotificationCenter::Token token_ = 0;
  std::vector<std::pair<double, int64_t>> finished_;
};

TEST_F(MoviePlayerTest, PlaysForTheFilesDurationWithPauseAndResume) {
  auto p = player(box("moov", box("mvhd", mvhd(0, 1000, 2000))));
  p->prepareToPlay();
  EXPECT_DOUBLE_EQ(p->duration(), 2.0);
  double start = RunLoop::main().now();
  p->play();
  EXPECT_EQ(p->playbackState(), MPMoviePlaybackStatePlaying);
  runFor(0.5);
  p->pause();
  EXPECT_EQ(p->playbackState(), MPMoviePlaybackStatePaused);
  runFor(10);  // paused: the clock stands still
  EXPECT_TRUE(finished_.empty());
  p->play();
  // Only 1.5 of the 2 seconds are left, so the rest of this run would show a second notice if one
  // were posted.
  runFor(5);
  ASSERT_EQ(finished_.size(), 1u);
  EXPECT_NEAR(finished_[0].first - start, 12.0, 1e-6);  // 0.5 + 10 paused + 1.5
  EXPECT_EQ(finished_[0].second, MPMovieFinishReasonPlaybackEnded);
  EXPECT_EQ(p->playbackState(), MPMoviePlaybackStateStopped);
}

TEST_F(MoviePlayerTest, StopReportsUserExitOnceAndOtherEndings) {
  auto stopped = player(box("moov", box("mvhd", mvhd(0, 1000, 2000))));
  stopped->play();
  stopped->stop();
  EXPECT_TRUE(finished_.empty());  // not inside the call
  stopped->stop();                 // already stopped: nothing more
  // Delivers the notice that stop left for the run loop. Five seconds also reach past the film's
  // 2, so an end timer that outlived stop would add a second entry.
  runFor(5);
  ASSERT_EQ(finished_.size(), 1u);
  EXPECT_EQ(finished_[0].second, MPMovieFinishReasonUserExited);
  finished_.clear();

  // No duration in the file: the profile's.
  DeviceProfile::current().merge(
      Value(Value::Dictionary{{"video", Value::Dictionary{{"duration", 4.0}}}}));
  auto noHeader = player("not an mp4");
  double start = RunLoop::main().now();
  noHeader->play();
  runFor(10);
  ASSERT_EQ(finished_.size(), 1u);
  EXPECT_NEAR(finished_[0].first - start, 4.0, 1e-6);

  auto missing = MPMoviePlayerController::initWithContentURL((dir_ / "none.mp4").string());
  missing->play();
  // One second is less than the profile's 4, so this notice cannot be the fallback duration
  // running out.
  runFor(1);
  ASSERT_EQ(finished_.size(), 2u);
  EXPECT_EQ(finished_[1].second, MPMovieFinishReasonPlaybackError);
}

TEST(NotificationCenterTest, MatchingRemovalAndReentry) {
  NSNotificationCenter center;
  int a = 0, b = 0, any = 0;
  int senderA = 0, senderB = 0;
  center.addObserver(&a, "n", &senderA, [&](const Notification&) { ++a; });
  center.addObserver(&b, "n", nullptr, [&](const Notification&) {
    ++b;
    center.removeObserver(&a);  // removed during a post: not called afterwards
  });
  NSNotificationCenter::Token t =
      center.addObserver(nullptr, "", nullptr, [&](const Notification&) { ++any; });
  center.postNotificationName("n", &senderB);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  center.postNotificationName("n", &senderA);
  EXPECT_EQ(a, 0);  // removed by b during the first post
  center.postNotificationName("other");
  EXPECT_EQ(any, 3);
  center.removeObserver(t);
  center.removeObserver(&b, "n");
  EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
