// The sharing kit stand-in: what it records, the traced share menu and the host's result event.
#include "platform/kits/ShareKit.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/Trace.h"
#include "platform/kits/KitEvents.h"

namespace {

using platform::ShareKit;
using platform::ShareResponseState;

class ShareKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShareKit::shared().reset();
    // The observer captures the fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    id_ = platform::addTraceObserver([this](std::string_view kind, std::string_view detail) {
      // The lock allows a trace to arrive on another thread while the test reads the list.
      std::lock_guard<std::mutex> lock(mutex_);
      if (kind == "share") shares_.emplace_back(detail);
    });
  }
  void TearDown() override {
    platform::removeTraceObserver(id_);
    ShareKit::shared().reset();
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  std::vector<std::string> shares() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shares_;
  }

  int id_ = 0;
  std::mutex mutex_;
  std::vector<std::string> shares_;
};

TEST_F(ShareKitTest, MenuRecordsItsContentAndIsTracedEscapedAndRedacted) {
  auto& kit = ShareKit::shared();
  auto image = kit.imageWithFilePath(std::string("/tmp/pic.png"));
  auto content = kit.content("text", "text", image, std::string("Iron|March\nday 1"),
                             std::string("https://x.test/s?token=T0K3N&id=7#frag"), "text", 2);
  kit.showShareActionSheet(kit.container(), false, content, true, false, false, nullptr);
  // A menu without a title or link still shows, with empty fields.
  kit.showShareActionSheet(nullptr, false,
                           kit.content(std::nullopt, std::nullopt, kit.imageWithFilePath({}),
                                       std::nullopt, std::nullopt, std::nullopt, 2),
                           true, false, false, nullptr);

  // A bare | separates title from link, so one inside the title is written as \| and its line
  // break as \n. The token's value is replaced by … and the fragment is dropped. With neither
  // title nor link only the separator is left.
  EXPECT_EQ(shares(),
            (std::vector<std::string>{"Iron\\|March\\nday 1|https://x.test/s?token=…&id=7", "|"}));
  auto menus = kit.shownMenus();
  ASSERT_EQ(menus.size(), 2u);
  ASSERT_TRUE(menus[0].content);
  EXPECT_EQ(menus[0].content->content, "text");
  // The kit's own record keeps the full link; the shortening applies to the trace alone.
  EXPECT_EQ(menus[0].content->url, "https://x.test/s?token=T0K3N&id=7#frag");
  EXPECT_EQ(menus[0].content->mediaType, 2);
  ASSERT_TRUE(menus[0].content->image);
  EXPECT_EQ(menus[0].content->image->path, "/tmp/pic.png");
  EXPECT_TRUE(menus[0].container);
  EXPECT_TRUE(menus[0].statusBarTips);
  EXPECT_FALSE(menus[0].hadShareList || menus[0].hadAuthOptions || menus[0].hadShareOptions);
  // A missing title or path stays missing in the record, although the trace shows it as empty.
  EXPECT_EQ(menus[1].content->title, std::nullopt);
  EXPECT_EQ(menus[1].content->image->path, std::nullopt);
}

TEST_F(ShareKitTest, ResultEventReachesTheWaitingMenuOnce) {
  // A null description means that no error is expected. "failure -1" has a code but no text, so it
  // must bring an error with an empty description.
  struct Case {
    const char* event;
    ShareResponseState state;
    long code;
    const char* description;
  } cases[] = {
      {"success", ShareResponseState::Success, 0, nullptr},
      {"cancel", ShareResponseState::Cancel, 0, nullptr},
      {"failure 20003 未安装 微信", ShareResponseState::Fail, 20003, "未安装 微信"},
      {"failure -1", ShareResponseState::Fail, -1, ""},
  };
  auto& kit = ShareKit::shared();
  for (const auto& c : cases) {
    int calls = 0;
    ShareResponseState got{};
    std::optional<platform::ShareError> error;
    kit.showShareActionSheet(nullptr, false, nullptr, true, false, false,
                             [&](ShareResponseState s, const platform::ShareError* e) {
                               ++calls;
                               got = s;
                               // The error pointer is null for success and cancel. The error is
                               // copied because the pointer need not stay valid after the
                               // callback.
                               if (e) error = *e;
                             });
    EXPECT_EQ(platform::shareResultEvent(c.event), "") << c.event;
    // The callback has already run when the event function returns, so the count can be checked
    // without waiting.
    EXPECT_EQ(calls, 1) << c.event;
    EXPECT_EQ(got, c.state) << c.event;
    EXPECT_EQ(error.has_value(), c.description != nullptr) << c.event;
    if (error) {
      EXPECT_EQ(error->code, c.code);
      EXPECT_EQ(error->description, c.description);
    }
    EXPECT_FALSE(kit.hasPendingMenu());
    // The first report ended the wait, so the same valid event now brings a complaint and the
    // callback is not run again.
    EXPECT_NE(platform::shareResultEvent(c.event), "") << "a second report for " << c.event;
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(ShareKitTest, MalformedResultEventsAreRefusedAndKeepTheMenuWaiting) {
  auto& kit = ShareKit::shared();
  // One menu serves all the bad events, and its callback fails the test if any of them gets
  // through.
  kit.showShareActionSheet(
      nullptr, false, nullptr, true, false, false,
      [](ShareResponseState, const platform::ShareError*) { ADD_FAILURE() << "reported"; });
  // The words are case-sensitive, failure needs a code, and the code must be a whole number: x1
  // and 1x are refused, and so is one with twenty nines, which does not fit a long.
  for (const char* bad : {"", "Success", "failure", "failure x1 text", "failure 1x",
                          "failure 99999999999999999999 t", "done"}) {
    EXPECT_NE(platform::shareResultEvent(bad), "") << bad;
    EXPECT_TRUE(kit.hasPendingMenu()) << bad;
  }
}

TEST_F(ShareKitTest, UrlHandBacksAreRecordedAndAnsweredForTheConnectorsSchemes) {
  auto& kit = ShareKit::shared();
  // Before any connector nothing is the kit's.
  EXPECT_FALSE(kit.handleOpenURL("wb60419352://response", {}));
  kit.registerApp("7c4f19e2a06d");
  // The Weibo connector answers for its key with wb in front, here wb60419352, while the WeChat
  // ones answer for their id as it stands.
  kit.connectSinaWeibo("60419352", "secret", "https://ironmarch.velmora.com/");
  kit.connectWeChatSession("wxaa8d0a8f994c33ca", "secret");
  kit.connectWeChatTimeline("wxaa8d0a8f994c33ca", "secret");
  // The refused ones are near misses: capital letters, a key short of its last digit, a key
  // without wb, another scheme, and a matching id without "://".
  struct Case {
    const char* url;
    bool answer;
  } cases[] = {
      {"wb60419352://response?id=1", true}, {"wxaa8d0a8f994c33ca://oauth?code=1", true},
      {"WB60419352://response", false},     {"wb6041935://response", false},
      {"60419352://response", false},       {"vm1297042507://option=login", false},
      {"wxaa8d0a8f994c33ca", false},        {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit.handleOpenURL(c.url, {}), c.answer) << c.url;
    // The longer form also takes the source application but must give the same answer as the short
    // one.
    EXPECT_EQ(kit.handleOpenURL(c.url, std::string("com.tencent.xin"), platform::Value(), {}),
              c.answer)
        << c.url;
  }
  auto urls = kit.handedURLs();
  // Refused URLs are recorded as well: the early one plus two calls for each of the 8 cases make
  // 17.
  ASSERT_EQ(urls.size(), 1 + 2 * std::size(cases));
  // Entry 0 is the early call, so 1 and 2 are the short and the long form of the first case.
  EXPECT_FALSE(urls[1].withSource);
  EXPECT_TRUE(urls[2].withSource);
  EXPECT_EQ(urls[2].sourceApplication, "com.tencent.xin");
  EXPECT_EQ(kit.registeredAppKey(), "7c4f19e2a06d");
  ASSERT_EQ(kit.connectors().size(), 3u);
  // Connectors are listed in the order they were added; only the first was given a redirect
  // address.
  EXPECT_EQ(kit.connectors()[0].redirectURL, "https://ironmarch.velmora.com/");
  EXPECT_EQ(kit.connectors()[1].redirectURL, std::nullopt);
}

}  // namespace
