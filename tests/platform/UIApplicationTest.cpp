// The application's URL opening, recorded and traced redacted, and its list of live windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKitTestSupport.h"
#include "platform/UIKit.h"

namespace {

using namespace platform;

// Checks two lists the shared application keeps: the addresses it was asked to open and the
// windows that are still alive. The fixture resets the application around each test, so both can
// be compared whole.
class UIApplicationTest : public UIKitFixture {};

TEST_F(UIApplicationTest, OpenedUrlsAreRecordedAndTracedRedacted) {
  TraceLines trace;
  auto& app = UIApplication::sharedApplication();
  EXPECT_TRUE(app.openURL("https://h/p?uid=1&token=abc#frag"));
  // The address is refused, yet it is recorded and traced like one that opens.
  EXPECT_FALSE(app.openURL("noapp://x|y"));
  // The record keeps the full address; only the trace hides the token and drops the fragment.
  EXPECT_EQ(app.openedURLs(),
            (std::vector<std::string>{"https://h/p?uid=1&token=abc#frag", "noapp://x|y"}));
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"open-url https://h/p?uid=1&token=\xE2\x80\xA6",
                                                   "open-url noapp://x\\|y"}));
}

TEST_F(UIApplicationTest, WindowsListsLiveWindowsInTheOrderShown) {
  auto& app = UIApplication::sharedApplication();
  auto first = std::make_shared<UIWindow>();
  auto second = std::make_shared<UIWindow>();
  auto third = std::make_shared<UIWindow>();
  first->makeKeyAndVisible();
  app.addWindow(second);
  third->makeKeyAndVisible();
  first->makeKeyAndVisible();  // key again, still listed once
  EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<UIWindow>>{first, second, third}));
  EXPECT_TRUE(first->isKeyWindow());
  // The list does not own its windows, so dropping the last pointer takes this one out.
  second.reset();
  EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<UIWindow>>{first, third}));
}

}  // namespace
