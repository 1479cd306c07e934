// Delivery timing of relayed script events through the engine scheduler.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Director.h"
#include "shell/sdkutil/SDKUtilIOSImp.h"

using cocos2d::Director;

// Records each relayed event together with the frame in which it arrived, to pin down when a
// message sent to the relay reaches the script listeners. sendMessage only queues the event; the
// Director's main loop delivers it in an update. Relay and Director are shared by the process, so
// the Director is reset before and after each test.
class SDKUtilIOSImpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Director::getInstance()->reset();
    for (const char* e :
         {"pay_give_up", "pay_success", "login_data_refesh", "play_video_end", "on_window_focus",
          "pay_failure", "mm_come_to_foreground", "mm_come_to_background", "push_message"}) {
      Director::getInstance()->getEventDispatcher()->addCustomEventListener(
          e, [this](cocos2d::EventCustom* ev) {
            seen.push_back(std::to_string(frame) + ":" + ev->getEventName());
          });
    }
  }
  // The listeners hold a pointer to this fixture and must not be called once it is gone.
  void TearDown() override { Director::getInstance()->reset(); }
  void frameStep() {
    Director::getInstance()->mainLoop();
    // Counted after the loop, so events of the first step carry 0.
    ++frame;
  }
  SDKUtilIOSImp& relay = SDKUtilIOSImp::sharedInstance();
  std::vector<std::string> seen;
  int frame = 0;
};

TEST_F(SDKUtilIOSImpTest, MessagesFromAnotherThreadArriveInOrderInOneLaterUpdate) {
  // The join ends the thread before the checks, so both messages are queued by then and nothing
  // touches the relay at the same time.
  std::thread([this] {
    relay.sendMessage("OnGiveUp");
    relay.sendMessage("OnSuccess");
  }).join();
  EXPECT_TRUE(seen.empty());
  frameStep();
  EXPECT_EQ(seen, (std::vector<std::string>{"0:pay_give_up", "0:pay_success"}));
}

TEST_F(SDKUtilIOSImpTest, SentFromScheduledCallbackArrivesAtTheEndOfThatUpdate) {
  auto* scheduler = Director::getInstance()->getScheduler();
  // The callback unschedules itself to run only once. It refers to local variables, which is fine
  // because the frame is stepped inside this test.
  scheduler->schedule(
      [&](float) {
        seen.push_back(std::to_string(frame) + ":callback");
        relay.sendMessage("LoginDataRefesh");
        scheduler->unschedule("once");
      },
      "once");
  frameStep();
  EXPECT_EQ(seen, (std::vector<std::string>{"0:callback", "0:login_data_refesh"}));
}

TEST_F(SDKUtilIOSImpTest, SentFromRelayedListenerArrivesOneUpdateLater) {
  Director::getInstance()->getEventDispatcher()->addCustomEventListener(
      "pay_success", [this](cocos2d::EventCustom*) { relay.sendMessage("LoginDataRefesh"); });
  relay.sendMessage("OnSuccess");
  frameStep();
  frameStep();
  // The refresh is queued while frame 0 is delivering, and has to wait for frame 1: an update
  // delivers only what was queued when its delivery began.
  EXPECT_EQ(seen, (std::vector<std::string>{"0:pay_success", "1:login_data_refesh"}));
}

TEST_F(SDKUtilIOSImpTest, UnknownMessagesRaiseNothing) {
  // Names match exactly: wrong case, a trailing space, an empty text and the name of the event
  // itself are all ignored.
  for (const char* m : {"onSuccess", "OnSuccess ", "", "pay_success"}) relay.sendMessage(m);
  // Checked before the frame, which would empty the queue and hide a wrongly added entry.
  EXPECT_EQ(Director::getInstance()->getScheduler()->pendingFunctionCount(), 0u);
  frameStep();
  EXPECT_TRUE(seen.empty());
}

TEST_F(SDKUtilIOSImpTest, EveryRowMapsToItsEvent) {
  const std::pair<const char*, const char*> rows[] = {
      {"OnGiveUp", "pay_give_up"},
      {"OnWindowFocus", "on_window_focus"},
      {"OnFailure", "pay_failure"},
      {"OnSuccess", "pay_success"},
      {"VideoFinish", "play_video_end"},
      {"mmComeToForeground", "mm_come_to_foreground"},
      {"mmComeToBackground", "mm_come_to_background"},
      {"LoginDataRefesh", "login_data_refesh"},
      {"PushMessage", "push_message"},
  };
  for (const auto& [m, e] : rows) relay.sendMessage(m);
  frameStep();
  ASSERT_EQ(seen.size(), 9u);
  // All nine arrive in frame 0 in the order of sending, so row i can be compared with event i.
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(seen[i], std::string("0:") + rows[i].second);
}

TEST_F(SDKUtilIOSImpTest, WhilePausedEventsWaitAndKeepTheirOrder) {
  Director::getInstance()->pause();
  relay.sendMessage("OnGiveUp");
  frameStep();
  frameStep();
  EXPECT_TRUE(seen.empty());
  Director::getInstance()->resume();
  relay.sendMessage("OnSuccess");
  frameStep();
  // The frames stepped during the pause still count, so both events carry 2, the one sent while
  // paused first.
  EXPECT_EQ(seen, (std::vector<std::string>{"2:pay_give_up", "2:pay_success"}));
}
