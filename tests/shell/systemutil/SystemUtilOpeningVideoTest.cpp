// The opening video of "SystemUtil": played from the bundle over the key window, paused and
// resumed, and its end reported to the scripts once.
#include <filesystem>

#include "SystemUtilFixture.h"
#include "engine/Director.h"
#include "platform/MPMoviePlayerController.h"
#include "platform/RunLoop.h"
#include "shell/systemutil/SystemUtil.h"
#include "shell/systemutil/SystemUtilIOSImp.h"

namespace {

using systemutiltest::SystemUtilNativeTest;

class SystemUtilOpeningVideoTest : public SystemUtilNativeTest {
 protected:
  void SetUp() override {
    SystemUtilNativeTest::SetUp();
    // No MP4 header: the player takes the profile's duration.
    testsupport::writeFile(bundle / "piantou.mp4", "not an mp4 header");
    profile(R"({"video": {"duration": 5}})");
    cocos2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "play_video_end", [this](cocos2d::EventCustom*) {
          ++ends;
          playerWhenEnded = SystemUtilIOSImp::sharedInstance().moviePlayer() != nullptr;
        });
  }
  bool runUntilEnded() {
    return platform::RunLoop::main().runUntil([this] { return ends > 0; }, 600);
  }
  int ends = 0;
  bool playerWhenEnded = true;
};

TEST_F(SystemUtilOpeningVideoTest, PlaysTheBundleVideoAndReportsTheEndOnce) {
  SystemUtil::playVideo("ignored.mov");
  auto player = SystemUtilIOSImp::sharedInstance().moviePlayer();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->contentPath().filename(), "piantou.mp4");
  EXPECT_EQ(player->playbackState(), platform::MPMoviePlaybackStatePlaying);
  EXPECT_TRUE(player->isFullscreen());
  EXPECT_EQ(player->controlStyle, platform::MPMovieControlStyleNone);
  EXPECT_EQ(player->view()->superview(), window);
  EXPECT_EQ(player->view()->frame(), platform::UIScreen::mainScreen().bounds());
  SystemUtil::playVideo("");  // a second call while playing keeps the first player
  EXPECT_EQ(SystemUtilIOSImp::sharedInstance().moviePlayer(), player);

  double started = platform::RunLoop::main().now();
  ASSERT_TRUE(runUntilEnded());
  EXPECT_GE(platform::RunLoop::main().now() - started, 5.0);
  EXPECT_FALSE(playerWhenEnded);
  EXPECT_EQ(player->view()->superview(), nullptr);
  // Nothing left to control, and no second report.
  SystemUtil::pauseVideo();
  SystemUtil::resumeVideo();
  SystemUtil::stopVideo();
  platform::RunLoop::main().runUntil([] { return false; }, 10);
  EXPECT_EQ(ends, 1);
}

TEST_F(SystemUtilOpeningVideoTest, ResumeContinuesOnlyAPausedVideo) {
  SystemUtil::playVideo("");
  auto player = SystemUtilIOSImp::sharedInstance().moviePlayer();
  ASSERT_TRUE(player);
  SystemUtil::resumeVideo();
  EXPECT_EQ(player->playbackState(), platform::MPMoviePlaybackStatePlaying);
  SystemUtil::pauseVideo();
  EXPECT_EQ(player->playbackState(), platform::MPMoviePlaybackStatePaused);
  platform::RunLoop::main().runUntil([] { return false; }, 30);
  EXPECT_EQ(ends, 0);  // paused time does not count
  SystemUtil::resumeVideo();
  EXPECT_EQ(player->playbackState(), platform::MPMoviePlaybackStatePlaying);
  ASSERT_TRUE(runUntilEnded());
}

TEST_F(SystemUtilOpeningVideoTest, WithoutTheResourceTheEndStillArrives) {
  std::filesystem::remove(bundle / "piantou.mp4");
  SystemUtil::playVideo("");
  EXPECT_EQ(SystemUtilIOSImp::sharedInstance().moviePlayer(), nullptr);
  EXPECT_EQ(ends, 0);  // reported on a later main-queue turn, not inside the call
  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(ends, 1);
}

}  // namespace

TEST_F(SystemUtilOpeningVideoTest, StoppingTheVideoStillReportsItsEnd) {
  SystemUtil::playVideo("");
  ASSERT_TRUE(SystemUtilIOSImp::sharedInstance().moviePlayer());
  SystemUtil::stopVideo();
  double stopped = platform::RunLoop::main().now();
  ASSERT_TRUE(runUntilEnded());
  EXPECT_LT(platform::RunLoop::main().now() - stopped, 1.0);
  EXPECT_FALSE(SystemUtilIOSImp::sharedInstance().moviePlayer());
  platform::RunLoop::main().runUntil([] { return false; }, 10);
  EXPECT_EQ(ends, 1);
}
