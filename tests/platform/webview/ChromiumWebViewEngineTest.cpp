// The chromium web view engine against a real HTTP server on 127.0.0.1 and the installed browser:
// pages run their scripts; every navigation they make, of any scheme, is the delegate's to decide;
// scripts evaluated in the page answer as text; cookies, the viewport, history and screenshots;
// the page's own requests within their bounds; the browser's death.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSURLCache.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/UIWebView.h"
#include "platform/webview/DevToolsBrowser.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/PlatformReset.h"

using namespace platform;

namespace {

struct Asked {
  std::string url;
  std::string method;
  std::string body;
  UIWebViewNavigationType type;
};

struct Recorder : UIWebViewDelegate {
  std::vector<Asked> asked;
  std::string refuse;  // URL substring to refuse
  int finished = 0;
  std::vector<NSError> errors;
  bool webViewShouldStartLoadWithRequest(UIWebView&, const NSURLRequest& r,
                                         UIWebViewNavigationType type) override {
    asked.push_back({r.url, r.HTTPMethod, r.HTTPBody.value_or(""), type});
    return refuse.empty() || r.url.find(refuse) == std::string::npos;
  }
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void webViewDidFailLoadWithError(UIWebView&, const NSError& e) override { errors.push_back(e); }
  bool wasAsked(const std::string& part) const {
    for (const auto& a : asked)
      if (a.url.find(part) != std::string::npos) return true;
    return false;
  }
  const Asked* find(const std::string& part) const {
    for (const auto& a : asked)
      if (a.url.find(part) != std::string::npos) return &a;
    return nullptr;
  }
};

// Requests that a server holds until the test lets them go, counted as they come: how many are
// in at once, per server and in all.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;
  int total = 0;
  int maxTotal = 0;
  std::map<int, int> at;  // server port -> requests in now
  int maxAtOne = 0;

  void serve(httplib::Server& server, int port, const std::string& path) {
    server.Get(path, [this, port](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex);
      ++entered;
      maxTotal = std::max(maxTotal, ++total);
      maxAtOne = std::max(maxAtOne, ++at[port]);
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(30), [&] { return open; });
      --total;
      --at[port];
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_content("held", "text/plain");
    });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  template <typename F>
  auto read(F f) {
    std::lock_guard<std::mutex> lock(mutex);
    return f();
  }
};

using Logs = testsupport::LogCapture;

const char* kPage = R"(<!DOCTYPE html><html><head><title>t</title></head><body>
<a id="link" href="ironmarch://link#x">link</a>
<a id="next" href="/next">next</a>
<form id="form" method="post" action="/posted"><input name="a" value="1 2"></form>
<script>document.title = 'ran'; var answer = 41 + 1;</script></body></html>)";

class ChromiumWebViewEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::resetPlatform(testsupport::Clock::Real);
    Settings::shared().set("webview.engine", "chromium");
    server_.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "sid=abc; Path=/");
      res.set_content(kPage, "text/html");
    });
    server_.Get("/next", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<p id=p>next</p>", "text/html");
    });
    server_.Post("/posted", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("<p id=p>" + req.body + "</p>", "text/html");
    });
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Access-Control-Allow-Origin", "*");
      res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    server_.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
      // Raises navigations without pause, as a page polling the bridge would.
      res.set_content(
          "<script>setInterval(function () { location.href = 'ironmarch://poll'; }, 0);"
          "</script><p id=p>busy</p>",
          "text/html");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("<p id=p>slow</p>", "text/html");
    });
    server_.Get("/redirect",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/next"); });
    ASSERT_GT(http_.start(), 0);
    view_ = std::make_shared<UIWebView>(CGRect{0, 0, 320, 480});
    view_->setDelegate(delegate_);
    ASSERT_STREQ(view_->engineName(), "chromium");
  }
  void TearDown() override {
    gate_.release();  // a test that stopped early leaves no request held
    view_.reset();
    http_.stop();
    Settings::shared().clear();
  }
  std::string url(const std::string& path) { return http_.url(path); }
  bool waitFor(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, 30); }
  void load(const std::string& u) {
    int before = delegate_->finished + static_cast<int>(delegate_->errors.size());
    view_->loadRequest(NSURLRequest::requestWithURL(u));
    ASSERT_TRUE(waitFor(
        [&] { return delegate_->finished + static_cast<int>(delegate_->errors.size()) > before; }));
    ASSERT_TRUE(delegate_->errors.empty()) << delegate_->errors.back().localizedDescription;
  }
  std::string eval(const std::string& script) {
    return view_->stringByEvaluatingJavaScriptFromString(script);
  }

  Gate gate_;  // outlives the servers, whose handlers it holds
  testsupport::LocalHttpServer http_;
  httplib::Server& server_ = http_.server();
  std::shared_ptr<Recorder> delegate_ = std::make_shared<Recorder>();
  std::shared_ptr<UIWebView> view_;
};

TEST_F(ChromiumWebViewEngineTest, PagesRunTheirScriptsAndAnswerAsText) {
  load(url("/page"));
  EXPECT_EQ(*view_->currentPageURL(), url("/page"));
  EXPECT_EQ(eval("document.title"), "ran");
  EXPECT_EQ(eval("answer"), "42");
  EXPECT_EQ(eval("answer / 8"), "5.25");
  EXPECT_EQ(eval("answer > 1"), "true");
  EXPECT_EQ(eval("undefined"), "");
  EXPECT_EQ(eval("null"), "");
  EXPECT_EQ(eval("({a: 1})"), "");
  EXPECT_EQ(eval("throw new Error('x')"), "");
  EXPECT_EQ(eval("'\\u2028</script>\\u00e9'"), "\xE2\x80\xA8</script>\xC3\xA9");
  EXPECT_EQ(eval("innerWidth + 'x' + innerHeight"), "320x480");  // the frame is the viewport
  EXPECT_EQ(eval("String(window.open('/next'))"), "null");       // no other windows
  // A script that never ends gives up after its time-out, and the page still answers.
  EXPECT_EQ(eval("for (;;) {}"), "");
  EXPECT_EQ(eval("document.title"), "ran");
}

TEST_F(ChromiumWebViewEngineTest, ThePagesOwnNavigationsAreTheDelegatesToDecide) {
  delegate_->refuse = "ironmarch:";
  load(url("/page"));
  size_t before = delegate_->asked.size();

  // Other schemes, from a script and from a link, reach the delegate and change nothing.
  eval("location.href = 'ironmarch://getLoginConfig#%7B%7D'");
  ASSERT_TRUE(waitFor([&] { return delegate_->wasAsked("ironmarch://getLoginConfig"); }));
  EXPECT_EQ(delegate_->find("ironmarch://getLoginConfig")->type, UIWebViewNavigationTypeOther);
  eval("document.getElementById('link').click()");
  ASSERT_TRUE(waitFor([&] { return delegate_->wasAsked("ironmarch://link"); }));
  EXPECT_EQ(delegate_->find("ironmarch://link")->type, UIWebViewNavigationTypeLinkClicked);
  EXPECT_EQ(eval("document.title"), "ran");
  EXPECT_EQ(*view_->currentPageURL(), url("/page"));

  // A refused http navigation is not made.
  delegate_->refuse = "/next";
  eval("document.getElementById('next').click()");
  ASSERT_TRUE(waitFor([&] { return delegate_->wasAsked("/next"); }));
  EXPECT_EQ(eval("document.title"), "ran");
  EXPECT_EQ(delegate_->finished, 1);

  // A form posts through the delegate, with its method and body.
  delegate_->refuse.clear();
  eval("document.getElementById('form').submit()");
  ASSERT_TRUE(waitFor([&] { return delegate_->finished == 2; }));
  const Asked* post = delegate_->find("/posted");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->type, UIWebViewNavigationTypeFormSubmitted);
  EXPECT_EQ(post->method, "POST");
  EXPECT_EQ(post->body, "a=1+2");
  EXPECT_EQ(eval("document.getElementById('p').textContent"), "a=1+2");
  EXPECT_GT(delegate_->asked.size(), before);

  // History is the web view's.
  ASSERT_TRUE(view_->canGoBack());
  view_->goBack();
  ASSERT_TRUE(waitFor([&] { return delegate_->finished == 3; }));
  EXPECT_EQ(delegate_->asked.back().type, UIWebViewNavigationTypeBackForward);
  EXPECT_EQ(eval("document.title"), "ran");
}

TEST_F(ChromiumWebViewEngineTest, APageThatNeverStopsNavigatingStillFinishesLoading) {
  delegate_->refuse = "ironmarch:";
  load(url("/busy"));
  EXPECT_EQ(eval("document.getElementById('p').textContent"), "busy");
  EXPECT_TRUE(delegate_->wasAsked("ironmarch://poll"));
}

// Once the next page's response is in, the web view counts as on that page; what the old
// document still asks for until the new one replaces it must not be taken as the new page's.
TEST_F(ChromiumWebViewEngineTest, TheOldDocumentsNavigationsEndWhenTheNextPageArrives) {
  delegate_->refuse = "ironmarch:";
  load(url("/busy"));
  size_t polls = 0;
  bool sawNewPageAsking = false;
  struct Watch : Recorder {
    UIWebView* view = nullptr;
    std::string next;
    bool* flag = nullptr;
    bool webViewShouldStartLoadWithRequest(UIWebView& v, const NSURLRequest& r,
                                           UIWebViewNavigationType t) override {
      if (r.url.rfind("ironmarch:", 0) == 0 && v.currentPageURL() == next) *flag = true;
      return Recorder::webViewShouldStartLoadWithRequest(v, r, t);
    }
  };
  auto watch = std::make_shared<Watch>();
  watch->next = url("/slow");
  watch->refuse = "ironmarch:";
  watch->flag = &sawNewPageAsking;
  view_->setDelegate(watch);
  view_->loadRequest(NSURLRequest::requestWithURL(url("/slow")));
  ASSERT_TRUE(waitFor([&] { return watch->finished == 1; }));
  for (const auto& a : watch->asked) polls += a.url == "ironmarch://poll";
  EXPECT_GT(polls, 0u);  // the old page went on asking while the next one was fetched
  EXPECT_FALSE(sawNewPageAsking);
  EXPECT_EQ(eval("document.getElementById('p').textContent"), "slow");
}

TEST_F(ChromiumWebViewEngineTest, ALoadEndsAtItsRequestsTimeOut) {
  load(url("/page"));
  auto request = NSURLRequest::requestWithURL(url("/slow"));
  request.timeoutInterval = 0.05;  // the page takes 300 ms
  view_->loadRequest(request);
  ASSERT_TRUE(waitFor([&] { return !delegate_->errors.empty(); }));
  EXPECT_EQ(delegate_->errors.back().code, NSURLErrorTimedOut);
  EXPECT_EQ(*view_->currentPageURL(), url("/page"));
  EXPECT_EQ(eval("document.title"), "ran");  // the page shown stays
}

TEST_F(ChromiumWebViewEngineTest, RedirectsAreAskedAndFollowed) {
  load(url("/redirect"));
  EXPECT_TRUE(delegate_->wasAsked("/next"));
  EXPECT_EQ(*view_->currentPageURL(), url("/next"));
  EXPECT_EQ(eval("document.getElementById('p').textContent"), "next");
}

TEST_F(ChromiumWebViewEngineTest, CookiesAreTheCookieStoragesOwn) {
  load(url("/page"));
  ASSERT_EQ(NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies().size(), 1u);
  // The page sees them and its own requests carry them.
  EXPECT_EQ(eval("document.cookie"), "sid=abc");
  std::string xhr =
      "var x = new XMLHttpRequest(); x.open('GET', '/echo', false); x.send(); "
      "x.responseText";
  EXPECT_EQ(eval(xhr), "sid=abc");
  // Cleared storage: the next page neither sees nor sends them.
  NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteAllCookies();
  load(url("/next"));
  EXPECT_EQ(eval("document.cookie"), "");
  EXPECT_EQ(eval(xhr), "");
}

TEST_F(ChromiumWebViewEngineTest, SnapshotsArePNGsOfTheFramesSize) {
  load(url("/page"));
  auto png = view_->snapshotPNG();
  ASSERT_TRUE(png);
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>((*png)[i])); };
    return b(at) << 24 | b(at + 1) << 16 | b(at + 2) << 8 | b(at + 3);
  };
  EXPECT_EQ(be32(16), 320u);
  EXPECT_EQ(be32(20), 480u);
}

// The bridge's replies and the page-function calls drop their answers: those are not waited for,
// but still run in the order given, and one that fails says so once, naming only the function.
TEST_F(ChromiumWebViewEngineTest, AnswersNobodyReadsRunInOrderAndTheirFailuresAreLogged) {
  load(url("/page"));
  Logs logs;
  view_->stringByEvaluatingJavaScriptFromString("window.seen = []");
  for (int i = 0; i < 50; ++i)
    view_->stringByEvaluatingJavaScriptFromString("seen.push(" + std::to_string(i) + ")");
  view_->stringByEvaluatingJavaScriptFromString("NativeBridge.resultForCallback(1,'tok-123')");
  view_->stringByEvaluatingJavaScriptFromString("quickIrmLoginSuccess({uid: 'tok-456'})");
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += (i ? "," : "") + std::to_string(i);
  EXPECT_EQ(eval("seen.join()"), expected);
  // A failure whose answer is read is the reader's to handle.
  EXPECT_EQ(eval("throw new Error('read')"), "");
  // Replies come in order: the ones before the last read answer are in.
  auto failed = logs.with("did not run in the page");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_NE(failed[0].find("NativeBridge.resultForCallback"), std::string::npos) << failed[0];
  EXPECT_NE(failed[0].find("ReferenceError"), std::string::npos) << failed[0];
  EXPECT_NE(failed[1].find("quickIrmLoginSuccess"), std::string::npos) << failed[1];
  for (const auto& line : failed) EXPECT_EQ(line.find("tok-"), std::string::npos) << line;
  // With no document there is nothing to run it in: said too.
  auto blank = std::make_shared<UIWebView>(CGRect{0, 0, 320, 480});
  blank->stringByEvaluatingJavaScriptFromString("NativeBridge.resultForCallback(2,'tok-789')");
  EXPECT_EQ(logs.with("has no document").size(), 1u);
  EXPECT_EQ(eval("seen.length"), "50");
}

// At most 6 of a page's requests at once to one host and 16 in all; the rest wait their turn,
// and the main frame's documents never wait behind them.
TEST_F(ChromiumWebViewEngineTest, ThePagesRequestsAreBoundedPerHostAndInAll) {
  std::vector<std::unique_ptr<testsupport::LocalHttpServer>> hosts;
  std::string images;
  for (int h = 0; h < 4; ++h) {
    auto host = std::make_unique<testsupport::LocalHttpServer>();
    ASSERT_GT(host->start(), 0);
    gate_.serve(host->server(), host->port(), "/img");
    for (int i = 0; i < 10; ++i)
      images += "<img src='" + host->url("/img?" + std::to_string(i)) + "'>";
    hosts.push_back(std::move(host));
  }
  // The browser asks for the page, so TSan sees no order between this thread's writes and the
  // server's reads; a lock taken on both sides shows it.
  static std::mutex pageOrder;
  server_.Get("/many", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(pageOrder);
    res.set_content("<p id=p>many</p>" + images, "text/html");
  });
  { std::lock_guard<std::mutex> written(pageOrder); }
  view_->loadRequest(NSURLRequest::requestWithURL(url("/many")));
  ASSERT_TRUE(waitFor([&] { return gate_.read([&] { return gate_.total >= 16; }); }));
  // Another web view's page loads meanwhile.
  auto other = std::make_shared<UIWebView>(CGRect{0, 0, 320, 480});
  auto otherDelegate = std::make_shared<Recorder>();
  other->setDelegate(otherDelegate);
  other->loadRequest(NSURLRequest::requestWithURL(url("/next")));
  ASSERT_TRUE(waitFor([&] { return otherDelegate->finished + otherDelegate->errors.size() > 0; }));
  EXPECT_EQ(otherDelegate->finished, 1);
  EXPECT_EQ(
      other->stringByEvaluatingJavaScriptFromString("document.getElementById('p').textContent"),
      "next");
  gate_.release();
  ASSERT_TRUE(waitFor([&] { return delegate_->finished == 1; }));
  EXPECT_TRUE(delegate_->errors.empty());
  EXPECT_EQ(gate_.read([&] { return gate_.entered; }), 40);
  EXPECT_EQ(gate_.read([&] { return gate_.maxAtOne; }), 6);
  EXPECT_EQ(gate_.read([&] { return gate_.maxTotal; }), 16);
  for (auto& host : hosts) host->stop();
  { std::lock_guard<std::mutex> served(pageOrder); }  // the page's last read is over
}

// Far more requests than descriptors: they wait, and the web view's next page still connects.
TEST_F(ChromiumWebViewEngineTest, ThousandsOfRequestsLeaveDescriptorsForTheNextPage) {
  load(url("/page"));  // the browser runs
  gate_.serve(server_, http_.port(), "/held");
  server_.Get("/xhrs", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<p id=p>xhrs</p><script>for (var i = 0; i < 1500; i++) { var x = new XMLHttpRequest();"
        " x.open('GET', '/held?' + i); x.send(); }</script>",
        "text/html");
  });
  // As many descriptors as a desktop session allows.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  load(url("/xhrs"));
  ASSERT_TRUE(waitFor([&] { return gate_.read([&] { return gate_.total >= 6; }); }));
  load(url("/next"));
  EXPECT_EQ(eval("document.getElementById('p').textContent"), "next");
  EXPECT_LE(gate_.read([&] { return gate_.maxTotal; }), 6);
  gate_.release();
  setrlimit(RLIMIT_NOFILE, &saved);
}

// Bodies that never end: past the bytes the page's requests may hold in all they fail, and what
// was held goes, instead of each growing to the largest body a transfer takes.
TEST_F(ChromiumWebViewEngineTest, ResponsesPastTheByteBudgetFailRatherThanGrow) {
  struct Stream {
    std::mutex mutex;
    long long live = 0;  // bytes sent on responses still open
    long long peak = 0;
  };
  auto stream = std::make_shared<Stream>();
  testsupport::LocalHttpServer endless;
  endless.server().Get("/endless", [stream](const httplib::Request&, httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "*");
    auto sent = std::make_shared<long long>(0);
    res.set_chunked_content_provider(
        "application/octet-stream",
        [stream, sent](size_t, httplib::DataSink& sink) {
          static const std::string chunk(128 << 10, 'x');
          if (*sent >= (64ll << 20)) {  // bounded, well past any cap
            sink.done();
            return true;
          }
          // Paced, so that what the sockets buffer stays small beside what the client holds.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (!sink.write(chunk.data(), chunk.size())) return false;
          *sent += static_cast<long long>(chunk.size());
          std::lock_guard<std::mutex> lock(stream->mutex);
          stream->live += static_cast<long long>(chunk.size());
          stream->peak = std::max(stream->peak, stream->live);
          return true;
        },
        [stream, sent](bool) {
          std::lock_guard<std::mutex> lock(stream->mutex);
          stream->live -= *sent;
        });
  });
  ASSERT_GT(endless.start(), 0);
  load(url("/page"));
  eval("window.outcomes = []; for (var i = 0; i < 6; i++) fetch('" + endless.url("/endless?") +
       "' + i).then(function (r) { return r.arrayBuffer(); }).then(function () { "
       "outcomes.push('loaded'); }, function () { outcomes.push('failed'); });");
  ASSERT_TRUE(waitFor([&] { return eval("outcomes.length") == "6"; }));
  EXPECT_EQ(eval("outcomes.join()"), "failed,failed,failed,failed,failed,failed");
  {
    std::lock_guard<std::mutex> lock(stream->mutex);
    // The budget, with room for what the sockets buffer; one 16 MiB body each would be 96.
    EXPECT_LT(stream->peak, 48ll << 20);
  }
  EXPECT_EQ(eval("document.title"), "ran");
  load(url("/next"));
  endless.stop();
}

// The browser's main process killed: the load in progress fails naming how the browser ended,
// nothing "finishes", and the next load starts another browser.
TEST_F(ChromiumWebViewEngineTest, TheBrowsersDeathFailsTheLoadInProgress) {
  gate_.serve(server_, http_.port(), "/held");
  server_.Get("/held-image", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<p id=p>image</p><img src='/held'>", "text/html");
  });
  struct Case {
    const char* what;
    const char* path;
  };
  const Case cases[] = {
      {"while its document is fetched", "/held"},
      {"while its page waits for an image", "/held-image"},
  };
  int lastBrowser = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(url("/page"));
    auto browser = DevToolsBrowser::shared();
    ASSERT_TRUE(browser);
    int pid = browser->processId();
    EXPECT_NE(pid, lastBrowser);  // a new one after the last death
    lastBrowser = pid;
    int entered = gate_.read([&] { return gate_.entered; });
    int finished = delegate_->finished;
    view_->loadRequest(NSURLRequest::requestWithURL(url(c.path)));
    ASSERT_TRUE(waitFor([&] { return gate_.read([&] { return gate_.entered; }) > entered; }));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return !delegate_->errors.empty(); }));
    std::string why = delegate_->errors.back().localizedDescription;
    EXPECT_NE(why.find("The browser ended (killed by signal 9"), std::string::npos) << why;
    EXPECT_EQ(delegate_->finished, finished);
    delegate_->errors.clear();
  }
  gate_.release();
  load(url("/next"));
  EXPECT_EQ(eval("document.getElementById('p').textContent"), "next");
  EXPECT_NE(DevToolsBrowser::shared()->processId(), lastBrowser);
}

}  // namespace
