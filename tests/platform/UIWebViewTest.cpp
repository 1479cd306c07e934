// The headless web view against a real HTTP server on 127.0.0.1: loads, cookies set and sent
// back, cleared storage, redirects through the delegate, failures.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSURLCache.h"
#include "platform/RunLoop.h"
#include "platform/UIWebView.h"
#include "support/LocalHttpServer.h"
#include "support/PlatformReset.h"

using namespace platform;

namespace {

// A port that nothing listens on: bound once, then released.
int closedPort() {
  // Port 0 is used to let the kernel choose: the bind takes a free port, the close gives it back,
  // and the number is returned with nothing listening behind it.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  // sin_port stays 0 from the brace initialisation, and that is what asks bind for an unused port.
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  // After bind, addr still holds port 0, so the chosen port has to be read back from the socket.
  // It arrives in network byte order, hence ntohs below.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

struct Recorder : UIWebViewDelegate {
  std::vector<std::string> asked;
  std::string refuse;  // URL substring to refuse
  int started = 0, finished = 0;
  std::vector<NSError> errors;
  bool webViewShouldStartLoadWithRequest(UIWebView&, const NSURLRequest& r,
                                         UIWebViewNavigationType) override {
    // The URL is noted before the decision, so refused requests appear in asked too.
    asked.push_back(r.url);
    // The empty check matters because find("") matches at position 0, which would refuse every
    // URL.
    return refuse.empty() || r.url.find(refuse) == std::string::npos;
  }
  void webViewDidStartLoad(UIWebView&) override { ++started; }
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void webViewDidFailLoadWithError(UIWebView&, const NSError& e) override { errors.push_back(e); }
};

class UIWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::resetPlatform(testsupport::Clock::Real);
    // The routes are registered before http_.start(), so the server has all of them from its first
    // request.
    server_.Get("/set", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "sid=abc; Path=/");
      res.set_content("page one", "text/html");
    });
    // The Cookie header comes back as the body, so pageBody() shows what the view sent. Without
    // the header the body is empty.
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    server_.Get("/redirect",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
    // This route redirects to itself, so the load can end only when the client gives up.
    server_.Get("/loop",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    port_ = http_.start();
    ASSERT_GT(port_, 0);
    view_ = std::make_shared<UIWebView>(CGRect{0, 0, 320, 480});
    view_->setDelegate(delegate_);
  }
  void TearDown() override { http_.stop(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Loads and waits (bounded) until the load finished or failed.
  void load(const std::string& u) {
    // Both outcomes are added up and counted before the request, so a load that ends inside
    // loadRequest is still noticed. With two finished loads and one error, before is 3 and the
    // wait ends at 4.
    int before = delegate_->finished + static_cast<int>(delegate_->errors.size());
    view_->loadRequest(NSURLRequest::requestWithURL(u));
    // The delegate is called while the main run loop turns. A timeout fails the test but returns
    // only from load(), so the caller's next lines still run.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return delegate_->finished + static_cast<int>(delegate_->errors.size()) > before; },
        30));
  }

  testsupport::LocalHttpServer http_;
  // This refers into http_, so http_ must stay declared above it: members are initialised in
  // declaration order.
  httplib::Server& server_ = http_.server();
  int port_ = 0;
  std::shared_ptr<Recorder> delegate_ = std::make_shared<Recorder>();
  std::shared_ptr<UIWebView> view_;
};

TEST_F(UIWebViewTest, CookiesAreKeptSentBackAndCleared) {
  load(url("/set"));
  EXPECT_EQ(view_->pageBody(), "page one");
  EXPECT_EQ(view_->statusCode(), 200);
  EXPECT_EQ(delegate_->started, 1);
  auto cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].domain, "127.0.0.1");
  load(url("/echo"));
  // Only the name and value go back to the server; the Path attribute stays with the client.
  EXPECT_EQ(view_->pageBody(), "sid=abc");
  EXPECT_EQ(NSURLCache::sharedURLCache().count(), 2u);

  for (const auto& c : NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies()) {
    NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteCookie(c);
  }
  NSURLCache::sharedURLCache().removeAllCachedResponses();
  EXPECT_EQ(NSURLCache::sharedURLCache().count(), 0u);
  // The same URL now gives an empty body, which shows both that the cookie is gone and that the
  // earlier "sid=abc" page is not replayed.
  load(url("/echo"));
  EXPECT_EQ(view_->pageBody(), "");
  EXPECT_TRUE(delegate_->errors.empty());
}

TEST_F(UIWebViewTest, RedirectsAskTheDelegate) {
  load(url("/redirect"));
  EXPECT_EQ(delegate_->asked, (std::vector<std::string>{url("/redirect"), url("/echo")}));
  EXPECT_EQ(view_->request()->url, url("/echo"));

  delegate_->refuse = "/echo";
  // "/redirect" does not contain "/echo", so the first request passes and the refusal falls on the
  // redirect's target. That is reported as an error, which also lets load() return.
  load(url("/redirect"));
  ASSERT_EQ(delegate_->errors.size(), 1u);
  EXPECT_EQ(delegate_->errors[0].code, 102);

  // refuse is still "/echo", which "/loop" does not contain, so this error comes from the endless
  // redirects and not from a refusal.
  load(url("/loop"));
  ASSERT_EQ(delegate_->errors.size(), 2u);
  EXPECT_EQ(delegate_->errors[1].code, -1007);

  // A refused first request loads nothing and reports nothing.
  int finished = delegate_->finished;
  // load() is not used here: with no finish and no error to count, it would wait until its time
  // limit.
  view_->loadRequest(NSURLRequest::requestWithURL(url("/echo")));
  EXPECT_FALSE(view_->isLoading());
  EXPECT_EQ(delegate_->finished, finished);
}

TEST_F(UIWebViewTest, FailuresAndScripts) {
  // Three ways to fail: a scheme the view does not load, text that is no URL, and a port with no
  // listener. The first two share one code.
  load("ftp://127.0.0.1/file");
  load("not a url");
  load("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
  ASSERT_EQ(delegate_->errors.size(), 3u);
  EXPECT_EQ(delegate_->errors[0].code, -1002);
  EXPECT_EQ(delegate_->errors[1].code, -1002);
  EXPECT_EQ(delegate_->errors[2].domain, "NSURLErrorDomain");

  view_->setScriptHandler([](const std::string& s) { return s == "1+1" ? "2" : ""; });
  EXPECT_EQ(view_->stringByEvaluatingJavaScriptFromString("1+1"), "2");
  // The handler answers this script with an empty string, yet it is still listed among the
  // evaluated scripts.
  EXPECT_EQ(view_->stringByEvaluatingJavaScriptFromString("x()"), "");
  EXPECT_EQ(view_->evaluatedScripts(), (std::vector<std::string>{"1+1", "x()"}));
}

}  // namespace
