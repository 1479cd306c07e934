// The embedded web view against a real HTTP server on 127.0.0.1.
#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include "SystemUtilFixture.h"
#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSURLCache.h"
#include "shell/systemutil/SystemUtil.h"
#include "support/LocalHttpServer.h"

namespace {

using systemutiltest::SystemUtilFixture;

class SystemUtilWebViewTest : public SystemUtilFixture {
 protected:
  void SetUp() override {
    SystemUtilFixture::SetUp();
    profile(R"({"screen": {"width": 320, "height": 568, "scale": 2,
                           "modeWidth": 640, "modeHeight": 1136}})");
    for (const char* page : {"/one", "/two"}) {
      server.Get(page, [page](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", std::string("seen=") + (page + 1) + "; Path=/");
        res.set_content(std::string("<html>") + page + "</html>", "text/html");
      });
    }
    port = http.start();
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    http.stop();
    cookies().deleteAllCookies();
    cache().removeAllCachedResponses();
    SystemUtilFixture::TearDown();
  }
  std::string url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  static platform::NSHTTPCookieStorage& cookies() {
    return platform::NSHTTPCookieStorage::sharedHTTPCookieStorage();
  }
  static platform::NSURLCache& cache() { return platform::NSURLCache::sharedURLCache(); }
  // Leaves something for the next call to clear.
  static void dirty() {
    platform::HTTPCookie old;
    old.name = "old";
    old.value = "1";
    old.domain = "example.com";
    cookies().setCookie(old);
    cache().storeCachedResponse("http://example.com/", {200, "text/html", "old"});
  }
  // What the clear left behind: the new load may already have stored its own cookie, as its
  // transfer runs while the test goes on, so only that one may be there.
  static std::vector<std::string> cookiesOtherThan(const std::string& value) {
    std::vector<std::string> left;
    for (const auto& c : cookies().cookies())
      if (!(c.name == "seen" && c.value == value)) left.push_back(c.name + "=" + c.value);
    return left;
  }
  bool loaded(const std::string& page) {
    return platform::RunLoop::main().runUntil(
        [&] {
          auto web = SystemUtilIOSImp::sharedInstance().webView();
          return web && !web->isLoading() && web->request() && web->request()->url == page;
        },
        600);
  }

  testsupport::LocalHttpServer http;
  httplib::Server& server = http.server();
  int port = 0;
};

TEST_F(SystemUtilWebViewTest, SecondLoadKeepsTheFirstFrameAndShowsTheSecondPage) {
  dirty();
  SystemUtil::loadWebView(url("/one"), 100, 200, 400, 600);
  EXPECT_EQ(cookiesOtherThan("one"), std::vector<std::string>{});
  EXPECT_EQ(cache().count(), 0u);
  auto web = SystemUtilIOSImp::sharedInstance().webView();
  ASSERT_TRUE(web);
  // Display-mode pixels to points: 320 / 640.
  EXPECT_EQ(web->frame(), (platform::CGRect{50, 100, 200, 300}));
  EXPECT_EQ(web->superview(), gameView());
  EXPECT_FALSE(web->opaque);
  EXPECT_TRUE(web->scalesPageToFit);
  EXPECT_FALSE(web->scrollView()->bounces);
  ASSERT_TRUE(loaded(url("/one")));
  EXPECT_EQ(web->pageBody(), "<html>/one</html>");
  EXPECT_FALSE(cookies().cookies().empty());  // the page's own cookie

  dirty();
  SystemUtil::loadWebView(url("/two"), 0, 0, 640, 1136);
  EXPECT_EQ(cookiesOtherThan("two"), std::vector<std::string>{});
  EXPECT_EQ(cache().count(), 0u);
  EXPECT_EQ(SystemUtilIOSImp::sharedInstance().webView(), web);
  EXPECT_EQ(gameView()->subviews().size(), 1u);
  ASSERT_TRUE(loaded(url("/two")));
  EXPECT_EQ(web->frame(), (platform::CGRect{50, 100, 200, 300}));
  EXPECT_EQ(web->pageBody(), "<html>/two</html>");
}

TEST_F(SystemUtilWebViewTest, RemoveThenLoadMakesANewViewWithTheNewRectangle) {
  SystemUtil::removeWebView();  // nothing to remove
  SystemUtil::loadWebView(url("/one"), 0, 0, 640, 1136);
  ASSERT_TRUE(loaded(url("/one")));
  SystemUtil::removeWebView();
  EXPECT_EQ(SystemUtilIOSImp::sharedInstance().webView(), nullptr);
  EXPECT_TRUE(gameView()->subviews().empty());
  SystemUtil::loadWebView(url("/two"), 64, 0, 64, 64);
  auto web = SystemUtilIOSImp::sharedInstance().webView();
  ASSERT_TRUE(web);
  EXPECT_EQ(web->frame(), (platform::CGRect{32, 0, 32, 32}));
  ASSERT_TRUE(loaded(url("/two")));
}

}  // namespace
