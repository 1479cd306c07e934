// The push client stand-in: registration, token binding and notification hand-over, and who
// hears its answers.
#include "platform/kits/PushKit.h"

#include <gtest/gtest.h>

namespace {

using platform::PushKit;
using platform::Value;

// Each answer becomes one line of text, so a single comparison checks kind, content and order. A
// "?" marks a field the data did not have.
struct Recorder : platform::PushKitDelegate {
  std::vector<std::string> heard;
  void requestSucceeded(const std::string& selector, const Value& data) override {
    heard.push_back("ok " + selector + " " + data.stringFor("device_token").value_or("?"));
  }
  void requestFailed(const std::string& selector, int code, const Value&) override {
    heard.push_back("failed " + selector + " " + std::to_string(code));
  }
  void notificationReceived(const Value& data) override {
    heard.push_back("notification " + data.stringFor("id").value_or("?"));
  }
};

TEST(PushKitTest, AnswersGoToTheRegisteredDelegateWhileItLives) {
  auto& kit = PushKit::shared();
  kit.reset();
  // Without a registration nothing is answered, but everything is recorded.
  kit.bindDeviceToken("\x01");
  kit.handleRemoteNotification(Value());
  // Binding a token and handing over a notification do not create a registration.
  EXPECT_FALSE(kit.registration());

  auto recorder = std::make_shared<Recorder>();
  kit.registerWithDelegate(recorder, 0, true);
  // The length keeps the leading zero byte. The delegate hears the three bytes as hex, 00ff10.
  kit.bindDeviceToken(std::string("\x00\xff\x10", 3));
  kit.handleRemoteNotification(Value(Value::Dictionary{{"id", Value("n1")}}));
  EXPECT_EQ(recorder->heard,
            (std::vector<std::string>{"ok bindDeviceToken 00ff10", "notification n1"}));
  auto reg = kit.registration();
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->notificationTypes, 0);
  EXPECT_TRUE(reg->connect);
  EXPECT_TRUE(reg->hadDelegate);

  // This drops the test's reference. The kit must not rely on the delegate from here on, yet the
  // two calls below are still recorded.
  recorder.reset();  // a delegate that has gone is not called
  kit.bindDeviceToken("\x02");
  kit.handleRemoteNotification(Value());
  // One call before the registration, one with the delegate and one after it has gone make 3 in
  // each list.
  EXPECT_EQ(kit.boundTokens().size(), 3u);
  EXPECT_EQ(kit.notifications().size(), 3u);
  kit.reset();
}

TEST(PushKitTest, HexConversions) {
  // Hex is written in lower case with two digits for each byte, so a zero byte gives 00.
  EXPECT_EQ(platform::hexFromBytes(std::string("\x00\x9a\xff", 3)), "009aff");
  // No value means the text is refused, which differs from empty text: that is valid and gives no
  // bytes. Both letter cases are read, but an odd length, a 0x prefix or a space is refused.
  struct Case {
    const char* hex;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},
      {"00ff", std::string("\x00\xff", 2)},
      {"DEADbeef", std::string("\xde\xad\xbe\xef")},
      {"abc", std::nullopt},
      {"zz", std::nullopt},
      {"0x12", std::nullopt},
      {"12 3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::bytesFromHex(c.hex), c.bytes) << c.hex;
}

}  // namespace
