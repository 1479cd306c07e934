// The movie player's clock and its finish notice, on a virtual run loop clock.
#include <gtest/gtest.h>

#include "MPMoviePlayerControllerTestSupport.h"
#include "platform/DeviceProfile.h"
#include "platform/MPMoviePlayerController.h"
#include "platform/NSNotificationCenter.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

class MPMoviePlayerControllerTest : public ::testing::Test {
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

TEST_F(MPMoviePlayerControllerTest, PlaysForTheFilesDurationWithPauseAndResume) {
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
  runFor(5);
  ASSERT_EQ(finished_.size(), 1u);
  EXPECT_NEAR(finished_[0].first - start, 12.0, 1e-6);  // 0.5 + 10 paused + 1.5
  EXPECT_EQ(finished_[0].second, MPMovieFinishReasonPlaybackEnded);
  EXPECT_EQ(p->playbackState(), MPMoviePlaybackStateStopped);
}

TEST_F(MPMoviePlayerControllerTest, StopReportsUserExitOnceAndOtherEndings) {
  auto stopped = player(box("moov", box("mvhd", mvhd(0, 1000, 2000))));
  stopped->play();
  stopped->stop();
  EXPECT_TRUE(finished_.empty());  // not inside the call
  stopped->stop();                 // already stopped: nothing more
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
  runFor(1);
  ASSERT_EQ(finished_.size(), 2u);
  EXPECT_EQ(finished_[1].second, MPMovieFinishReasonPlaybackError);
}

}  // namespace
