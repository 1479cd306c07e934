// The web view's navigations against a real HTTP server on 127.0.0.1: every navigation asked of
// the delegate (other schemes never fetched), requests with method, body and cache policy, the
// page cache's bound, history and its bounds, the current page, time-outs and the trace.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <mutex>

#include "platform/Log.h"
#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSURLCache.h"
#include "platform/PercentEscapes.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Trace.h"
#include "platform/UIKit.h"
#include "platform/UIWebView.h"
#include "support/LocalHttpServer.h"
#include "support/PlatformReset.h"

using namespace platform;

namespace {

// Drives a UIWebView through loads, redirects, history moves and cache reads, and checks what the
// server saw, what the delegate was told and which page is left showing. The fixture starts a
// local server whose handlers echo or log what they receive, and Recorder counts how loads end. A
// test reads the count of ended loads, starts a navigation, then runs the main run loop until the
// count grows. Handlers run on server threads, so the logs they share with the test are guarded by
// one mutex.
struct Recorder : UIWebViewDelegate {
  std::vector<std::pair<std::string, UIWebViewNavigationType>> asked;
  std::string refuse;  // URL substring to refuse
  int started = 0, finished = 0;
  std::vector<NSError> errors;
  bool webViewShouldStartLoadWithRequest(UIWebView&, const NSURLRequest& r,
                                         UIWebViewNavigationType type) override {
    // Noted before the verdict, so refused navigations show up in asked as well.
    asked.emplace_back(r.url, type);
    // The empty check is needed: find("") matches at position 0 of any URL, so without it an empty
    // refuse would turn down everything.
    return refuse.empty() || r.url.find(refuse) == std::string::npos;
  }
  void webViewDidStartLoad(UIWebView&) override { ++started; }
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void webViewDidFailLoadWithError(UIWebView&, const NSError& e) override { errors.push_back(e); }
  // Loads that ended either way. A navigation refused at the outset adds nothing here, so tests
  // must not wait after one; a refused redirect does count, as an error.
  int ended() const { return finished + static_cast<int>(errors.size()); }
};

// Gives each test its own server, web view and recorder. Routes are registered before the server
// starts, and TearDown undoes the process-wide state: the trace observer and the settings.
class UIWebViewNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httpGlobalInit();
    testsupport::resetPlatform(testsupport::Clock::Real);
    auto& s = http_.server();
    // Echoes "method|body|Cache-Control", so a test can read from the page what was sent: a plain
    // GET gives "GET||", a POST of x=1 gives "POST|x=1|".
    auto page = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hits_.push_back(req.method + " " + req.path);
      }
      // Only the status differs: the body is still filled in below, so the 404 arrives as a page
      // with content.
      if (req.path == "/missing") res.status = 404;
      res.set_content(req.method + "|" + req.body + "|" + req.get_header_value("Cache-Control"),
                      "text/html");
    };
    for (const char* p : {"/a", "/b", "/c", "/missing", "/form"}) {
      s.Get(p, page);
      s.Post(p, page);
    }
    // Numbered pages: "/p/N" a line, "/big/N" 3 MiB (a third of the page cache) and "/huge"
    // more than the page cache holds, each starting with its number.
    s.Get(R"(/(p|big|huge)/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hits_.push_back(req.method + " " + req.path);
      }
      std::string text = req.matches[2].str() + ":";
      // matches[1] is the kind and matches[2] the number. "/p/7" has size 0, so the max below
      // keeps its text "7:" uncut; "/big/1" becomes "1:" padded with dots to 3 << 20 = 3145728
      // bytes. The colon lets std::stoi stop right after the number.
      size_t size = req.matches[1] == "big" ? 3 << 20 : req.matches[1] == "huge" ? 9 << 20 : 0;
      text.resize(std::max(text.size(), size), '.');
      res.set_content(text, "text/plain");
    });
    // Answers with the Cache-Control fields its query lists ("cc=V", repeated for more fields).
    s.Get("/cc", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hits_.push_back(req.method + " " + req.path);
      }
      // The response headers are a multimap, so each emplace adds a further Cache-Control field
      // instead of replacing the last one.
      for (size_t i = 0; i < req.get_param_value_count("cc"); ++i)
        res.headers.emplace("Cache-Control", req.get_param_value("cc", i));
      res.set_content("fresh " + req.get_param_value("n"), "text/plain");
    });
    s.Get("/go", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/b"); });
    s.Get("/to-app", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("ironmarch://getSDKVersion#%7B%7D");
    });
    s.Post("/post-back",
           [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/form", 302); });
    // 307 keeps the method and body: followed on the same origin, not to another one.
    s.Post("/keep", [this](const httplib::Request& req, httplib::Response& res) {
      // Both names reach this same server on the same port, but a different host makes a different
      // origin. The port is read when the request comes, since it is not known until the server
      // has started.
      std::string host = req.get_param_value("to") == "other" ? "localhost" : "127.0.0.1";
      res.set_redirect("http://" + host + ":" + std::to_string(http_.port()) + "/form", 307);
    });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Holds the answer back until TearDown sets release_. Waiting gives up the mutex, so other
      // handlers and hits() are not blocked meanwhile.
      cv_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    ASSERT_GT(http_.start(), 0);
    view_ = std::make_shared<UIWebView>(CGRect{0, 0, 320, 480});
    view_->setDelegate(delegate_);
    // Stores each trace as "kind detail", the form that traces() matches by prefix. The observer
    // captures this fixture, so it has to be removed before the fixture goes away.
    traceId_ = addTraceObserver([this](std::string_view kind, std::string_view detail) {
      std::lock_guard<std::mutex> lock(mutex_);
      traces_.push_back(std::string(kind) + " " + std::string(detail));
    });
  }
  // Order matters: the observer goes first, then a handler still waiting in "/slow" is let go
  // before the server is stopped. Clearing the settings keeps a changed time-out scale from
  // reaching the next test.
  void TearDown() override {
    removeTraceObserver(traceId_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex so that a handler between testing release_ and going to sleep cannot
      // miss the notification.
      release_ = true;
    }
    cv_.notify_all();
    http_.stop();
    Settings::shared().clear();
  }
  std::string url(const std::string& path) const { return http_.url(path); }
  // Runs the main loop until more loads have ended than before. Take the count ahead of the
  // action: if the load ended inside the call and the count were read afterwards, the wait would
  // run out.
  void waitForEnd(int before) {
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate_->ended() > before; }, 60));
  }
  // Loads and waits for a finish or an error, without telling which; tests look at the errors or
  // the page afterwards. Not usable for a request the delegate refuses at once, as no end would
  // come.
  void load(const NSURLRequest& r) {
    int before = delegate_->ended();
    view_->loadRequest(r);
    waitForEnd(before);
  }
  void load(const std::string& u) { load(NSURLRequest::requestWithURL(u)); }
  // Returns a copy taken under the lock, so the caller can go through it while handlers add more.
  // Only some routes record here: "/go", "/to-app", "/post-back", "/keep" and "/slow" do not.
  std::vector<std::string> hits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
  }
  std::vector<std::string> traces(const std::string& kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& t : traces_) {
      // The added space makes the kind match whole: "web-load" does not pick up a longer kind that
      // merely starts the same way.
      if (t.starts_with(kind + " ")) out.push_back(t);
    }
    return out;
  }

  testsupport::LocalHttpServer http_;
  // Guards release_, hits_ and traces_; cv_ waits on it too.
  std::mutex mutex_;
  std::condition_variable cv_;
  bool release_ = false;
  std::vector<std::string> hits_;
  std::vector<std::string> traces_;
  int traceId_ = 0;
  std::shared_ptr<Recorder> delegate_ = std::make_shared<Recorder>();
  std::shared_ptr<UIWebView> view_;
};

TEST_F(UIWebViewNavigationTest, RequestsCarryMethodBodyAndCachePolicy) {
  // The reload policy must reach the server as a Cache-Control field, which shows up as the last
  // part of the echoed page.
  NSMutableURLRequest post = NSMutableURLRequest::requestWithURL(
      url("/form"), NSURLRequestReloadIgnoringLocalAndRemoteCacheData, 30);
  post.setHTTPMethod("POST");
  post.setHTTPBody("resultCode=OTAwMA==");
  load(post);
  EXPECT_EQ(view_->pageBody(), "POST|resultCode=OTAwMA==|no-cache");

  // A POST answered by a redirect goes on as a GET, asked of the delegate.
  NSMutableURLRequest postBack = NSMutableURLRequest::requestWithURL(url("/post-back"));
  postBack.setHTTPMethod("POST");
  postBack.setHTTPBody("x=1");
  load(postBack);
  EXPECT_EQ(view_->currentPageURL(), url("/form"));
  EXPECT_EQ(view_->pageBody(), "GET||");

  // Redirected with 307 to "/form" on the same host, so method and body arrive there unchanged.
  NSMutableURLRequest keep = NSMutableURLRequest::requestWithURL(url("/keep"));
  keep.setHTTPMethod("POST");
  keep.setHTTPBody("pw=1");
  load(keep);
  EXPECT_EQ(view_->currentPageURL(), url("/form"));
  EXPECT_EQ(view_->pageBody(), "POST|pw=1|");
  // Changing only the URL keeps the POST and its body. The target is now another origin, so the
  // body is not sent on: the 307 answer itself becomes the page, under the address first asked
  // for.
  keep.url = url("/keep?to=other");
  load(keep);
  EXPECT_EQ(view_->currentPageURL(), url("/keep?to=other"));
  EXPECT_EQ(view_->statusCode(), 307);

  // Cached data: answered from the cache without a request, or failing without one.
  load(url("/a"));
  // Counted after "/a" has been fetched and cached. Of the three loads that follow, the first is
  // answered from the cache, the second fails because "/c" was never loaded, and only the third
  // makes a request, hence before + 1.
  size_t before = hits().size();
  load(NSURLRequest::requestWithURL(url("/a"), NSURLRequestReturnCacheDataDontLoad, 10));
  EXPECT_EQ(view_->pageBody(), "GET||");
  load(NSURLRequest::requestWithURL(url("/c"), NSURLRequestReturnCacheDataDontLoad, 10));
  EXPECT_EQ(delegate_->errors.back().code, NSURLErrorResourceUnavailable);
  EXPECT_EQ(hits().size(), before);
  load(NSURLRequest::requestWithURL(url("/c"), NSURLRequestReturnCacheDataElseLoad, 10));
  EXPECT_EQ(hits().size(), before + 1);
}

// Each case starts a navigation from the page and checks that the delegate was asked once. Refused
// ones must leave nothing loading, unsupported schemes must fail without a request, and an allowed
// http address must make exactly one.
TEST_F(UIWebViewNavigationTest, EveryNavigationIsAskedAndOnlyHttpIsFetched) {
  load(url("/a"));
  struct Case {
    std::string url;
    bool allow;
    std::optional<int64_t> failure;  // with no failure the page loads
  } cases[] = {
      {"ironmarch://getSDKVersion#%7B%22callbackId%22%3A7%7D", false, std::nullopt},
      {"ironmarch://getSDKVersion#%7B%7D", true, NSURLErrorUnsupportedURL},
      {"vm://pay?order=1", true, NSURLErrorUnsupportedURL},
      {"TolvalinkAuthLogin://auth", true, NSURLErrorUnsupportedURL},
      {"file:///etc/passwd", true, NSURLErrorUnsupportedURL},
      {url("/b"), false, std::nullopt},
      {url("/b"), true, std::nullopt},
  };
  for (const Case& c : cases) {
    // The whole address serves as the substring to refuse; an empty one allows the case.
    delegate_->refuse = c.allow ? "" : c.url;
    delegate_->asked.clear();
    int before = delegate_->ended();
    size_t hitsBefore = hits().size();
    view_->navigateFromPage(c.url);
    // Checked without running the loop, so the question has to be asked inside navigateFromPage
    // itself.
    ASSERT_EQ(delegate_->asked.size(), 1u) << c.url;
    EXPECT_EQ(delegate_->asked[0].second, UIWebViewNavigationTypeOther) << c.url;
    if (!c.allow) {
      // A refused navigation reports no end, so the case stops here instead of waiting.
      EXPECT_FALSE(view_->isLoading()) << c.url;
      continue;
    }
    waitForEnd(before);
    if (c.failure) {
      EXPECT_EQ(delegate_->errors.back().code, *c.failure) << c.url;
      EXPECT_EQ(hits().size(), hitsBefore) << c.url;
    } else {
      EXPECT_EQ(hits().size(), hitsBefore + 1) << c.url;
    }
  }
  EXPECT_EQ(view_->currentPageURL(), url("/b"));

  // A redirect to another scheme is asked of the delegate and never followed.
  delegate_->refuse.clear();
  delegate_->asked.clear();
  load(url("/to-app"));
  // The first question is for "/to-app", the second for the redirect's target. Allowing the second
  // still ends in an error, and the page shown before stays.
  ASSERT_EQ(delegate_->asked.size(), 2u);
  EXPECT_EQ(delegate_->asked[1].first, "ironmarch://getSDKVersion#%7B%7D");
  EXPECT_EQ(delegate_->errors.back().code, NSURLErrorUnsupportedURL);
  EXPECT_EQ(view_->currentPageURL(), url("/b"));
}

// Walks the entries a, b, c: back to b, a refused step that stays on b, then back to a. Loading
// "/missing" there drops b and c, leaving a and missing, so one step back reaches a again.
TEST_F(UIWebViewNavigationTest, HistoryGoesBackAndForward) {
  EXPECT_FALSE(view_->canGoBack());
  load(url("/a"));
  EXPECT_FALSE(view_->canGoBack());
  load(url("/go"));  // redirected: the entry is the page it ended on
  load(url("/c"));
  ASSERT_TRUE(view_->canGoBack());

  // Cleared so that the comparison below sees just the question asked by going back.
  delegate_->asked.clear();
  int before = delegate_->ended();
  view_->goBack();
  waitForEnd(before);
  EXPECT_EQ(delegate_->asked,
            (decltype(delegate_->asked){{url("/b"), UIWebViewNavigationTypeBackForward}}));
  EXPECT_EQ(view_->currentPageURL(), url("/b"));
  EXPECT_TRUE(view_->canGoBack());
  EXPECT_TRUE(view_->canGoForward());

  // A refused back navigation stays where it is.
  delegate_->refuse = "/a";
  // No wait here: the refusal comes with no end of a load, and the position must not have moved.
  view_->goBack();
  EXPECT_EQ(view_->currentPageURL(), url("/b"));
  delegate_->refuse.clear();

  before = delegate_->ended();
  view_->goBack();
  waitForEnd(before);
  EXPECT_EQ(view_->currentPageURL(), url("/a"));
  EXPECT_FALSE(view_->canGoBack());

  // A new page drops the pages ahead.
  load(url("/missing"));
  EXPECT_FALSE(view_->canGoForward());
  before = delegate_->ended();
  view_->goBack();
  waitForEnd(before);
  EXPECT_EQ(view_->currentPageURL(), url("/a"));
  EXPECT_FALSE(view_->canGoBack());
}

// The page cache keeps 8 MiB: of three 3 MiB pages the least recently stored or read goes, and
// the two policies that read the cache answer from what is left.
TEST_F(UIWebViewNavigationTest, PageCacheKeepsTheRecentlyUsedWithinItsBytes) {
  auto& cache = NSURLCache::sharedURLCache();
  // Asks for page n with the policy that never goes to the network, and returns nothing when that
  // fails. An unchanged error count means the cache answered; either way the server must see no
  // request.
  auto fromCache = [&](int n) -> std::optional<int> {  // the page's number, when answered
    size_t errors = delegate_->errors.size();
    size_t before = hits().size();
    load(NSURLRequest::requestWithURL(url("/big/" + std::to_string(n)),
                                      NSURLRequestReturnCacheDataDontLoad, 10));
    EXPECT_EQ(hits().size(), before);
    if (delegate_->errors.size() == errors) return std::stoi(view_->pageBody());
    EXPECT_EQ(delegate_->errors.back().code, NSURLErrorResourceUnavailable);
    return std::nullopt;
  };
  // Loads page n, from the cache if it is there. 0 means it was kept and 1 that it had to be
  // fetched; the size check shows that a cached copy is complete.
  auto elseLoad = [&](int n) {  // how many requests the load made
    size_t before = hits().size();
    load(NSURLRequest::requestWithURL(url("/big/" + std::to_string(n)),
                                      NSURLRequestReturnCacheDataElseLoad, 10));
    EXPECT_EQ(std::stoi(view_->pageBody()), n);
    EXPECT_EQ(view_->pageBody().size(), size_t{3} << 20);
    return hits().size() - before;
  };
  // Least recently used first, the cache goes 1,2; reading 1 gives 2,1; storing 3 would make 9
  // MiB, so 2 goes and 1,3 stay. Reading 1 then 3 gives 1,3 again, so fetching 2 pushes out 1. The
  // end state is 2 and 3, 6 MiB in all.
  load(url("/big/1"));
  load(url("/big/2"));
  EXPECT_EQ(fromCache(1), 1);  // read: 2 is now the least recently used
  load(url("/big/3"));
  EXPECT_EQ(fromCache(2), std::nullopt);
  EXPECT_EQ(fromCache(1), 1);
  EXPECT_EQ(elseLoad(3), 0u);
  EXPECT_EQ(elseLoad(2), 1u);  // loaded and kept again, in place of 1
  EXPECT_EQ(fromCache(1), std::nullopt);
  EXPECT_EQ(fromCache(3), 3);
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_LE(cache.currentMemoryUsage(), size_t{8} << 20);

  // A page larger than the whole cache is shown, not kept, and costs the others nothing.
  load(url("/huge/4"));
  EXPECT_EQ(view_->pageBody().size(), size_t{9} << 20);
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_EQ(elseLoad(2), 0u);
  EXPECT_EQ(elseLoad(3), 0u);
}

// Keeping is tested by loading a page, then asking for it again from the cache alone. The cases
// show that no-store counts in any letter case, among other directives, in a later field and on
// the request, but not as part of a longer name or inside a quoted value. no-cache does not stop a
// page from being kept.
TEST_F(UIWebViewNavigationTest, NoStorePagesAreNotKept) {
  struct Case {
    std::vector<std::string> responseFields;  // Cache-Control, one per field
    std::optional<std::string> requestField;
    bool kept;
  } cases[] = {
      {{}, std::nullopt, true},
      {{"no-store"}, std::nullopt, false},
      {{"private, NO-STORE"}, std::nullopt, false},
      {{"max-age=60", " no-store ,private"}, std::nullopt, false},
      {{"no-cache"}, std::nullopt, true},
      {{"max-age=0, x-no-store, ext=\"no-store\""}, std::nullopt, true},
      {{}, "no-store", false},
      {{}, "no-cache", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The running number gives each case its own address, so no case can be answered with the page
    // another one cached.
    std::string query = "/cc?n=" + std::to_string(++n);
    for (const auto& f : c.responseFields)
      query += "&cc=" + CFURLCreateStringByAddingPercentEscapes(f, "", "!*'();:@&=+$,/?");
    NSMutableURLRequest request = NSMutableURLRequest::requestWithURL(url(query));
    if (c.requestField) request.setValueForHTTPHeaderField(*c.requestField, "Cache-Control");
    load(request);
    ASSERT_EQ(view_->pageBody(), "fresh " + std::to_string(n)) << query;

    size_t before = hits().size();
    size_t errors = delegate_->errors.size();
    load(NSURLRequest::requestWithURL(url(query), NSURLRequestReturnCacheDataDontLoad, 10));
    // No new error means that the cache had the page, which must agree with the case.
    EXPECT_EQ(delegate_->errors.size() == errors, c.kept) << query;
    EXPECT_EQ(hits().size(), before) << query;
  }

  // A page that says no-store later takes its older copy out of the cache too.
  load(url("/cc?n=9"));
  load(url("/cc?n=9&cc=no-store"));
  size_t errors = delegate_->errors.size();
  load(NSURLRequest::requestWithURL(url("/cc?n=9"), NSURLRequestReturnCacheDataElseLoad, 10));
  EXPECT_EQ(delegate_->errors.size(), errors);
  load(NSURLRequest::requestWithURL(url("/cc?n=9&cc=no-store"), NSURLRequestReturnCacheDataDontLoad,
                                    10));
  EXPECT_EQ(delegate_->errors.size(), errors + 1);
}

// After 105 loads, pages 6 to 105 are left. From 105 it takes 99 steps back to reach 6, and one
// step forward gives 7.
TEST_F(UIWebViewNavigationTest, HistoryKeepsTheNewestHundredPages) {
  for (int i = 1; i <= 105; ++i) load(url("/p/" + std::to_string(i)));
  int back = 0;
  // The limit of 200 ends the loop even if canGoBack() never turns false.
  while (view_->canGoBack() && back < 200) {
    int before = delegate_->ended();
    view_->goBack();
    waitForEnd(before);
    ++back;
    ASSERT_EQ(view_->currentPageURL(), url("/p/" + std::to_string(105 - back)));
  }
  EXPECT_EQ(back, 99);  // the oldest kept is page 6
  int before = delegate_->ended();
  view_->goForward();
  waitForEnd(before);
  EXPECT_EQ(view_->currentPageURL(), url("/p/7"));
  EXPECT_TRUE(view_->canGoBack());
}

// An entry keeps a request body up to 64 KiB; going back to one whose body was larger sends the
// address again as a GET, with one log line, the first time only.
TEST_F(UIWebViewNavigationTest, ALargePostIsGoneBackToAsAGet) {
  std::vector<std::string> logs;
  LogSink old = setLogSink([&](std::string_view line) { logs.emplace_back(line); });
  // The two sizes lie on either side of the limit: 65536 bytes are kept with the entry, 65537 are
  // not.
  for (size_t size : {size_t{64} << 10, (size_t{64} << 10) + 1}) {
    const bool kept = size <= 64 << 10;
    logs.clear();
    load(url("/a"));
    NSMutableURLRequest post = NSMutableURLRequest::requestWithURL(url("/form?token=SECRET"));
    post.setHTTPMethod("POST");
    post.setHTTPBody(std::string(size, 'x'));
    post.setValueForHTTPHeaderField("application/octet-stream", "Content-Type");
    load(post);
    // "POST|" is 5 characters and the closing "|" one more, hence size + 6; it shows that the
    // first load sent the body in full.
    ASSERT_EQ(view_->pageBody().size(), size + 6) << size;  // "POST|" body "|"
    load(url("/b"));
    // Goes back twice, since the log line must come with the first return only; the count is
    // checked after both rounds.
    for (int round = 0; round < 2; ++round) {
      delegate_->asked.clear();
      int before = delegate_->ended();
      view_->goBack();
      waitForEnd(before);
      EXPECT_EQ(delegate_->asked,
                (decltype(delegate_->asked){
                    {url("/form?token=SECRET"), UIWebViewNavigationTypeBackForward}}));
      EXPECT_EQ(hits().back(), std::string(kept ? "POST" : "GET") + " /form") << size;
      EXPECT_EQ(view_->pageBody(), kept ? "POST|" + std::string(size, 'x') + "|" : "GET||") << size;
      EXPECT_EQ(view_->request()->HTTPMethod, kept ? "POST" : "GET") << size;
      // The Content-Type describes the body, so it goes when the body is dropped and stays when
      // the body is kept.
      EXPECT_EQ(view_->request()->valueForHTTPHeaderField("Content-Type").has_value(), kept);
      before = delegate_->ended();
      view_->goForward();
      waitForEnd(before);
      EXPECT_EQ(view_->currentPageURL(), url("/b"));
    }
    ASSERT_EQ(logs.size(), kept ? 0u : 1u) << size;
    if (!kept) {
      // The log line names the address, with the token's value replaced by an ellipsis.
      EXPECT_NE(logs[0].find(url("/form?token=…")), std::string::npos) << logs[0];
      EXPECT_NE(logs[0].find("GET"), std::string::npos) << logs[0];
      EXPECT_EQ(logs[0].find("SECRET"), std::string::npos) << logs[0];
    }
  }
  setLogSink(old);
}

TEST_F(UIWebViewNavigationTest, CurrentPageIsTheLastLoadWhoseResponseArrived) {
  EXPECT_EQ(view_->currentPageURL(), std::nullopt);
  load(url("/go"));
  EXPECT_EQ(view_->currentPageURL(), url("/b"));
  load(url("/missing"));  // an HTTP error page is still a page
  EXPECT_EQ(view_->currentPageURL(), url("/missing"));
  EXPECT_EQ(view_->statusCode(), 404);

  load("http://127.0.0.1:1/");  // nothing listens there
  EXPECT_EQ(view_->currentPageURL(), url("/missing"));
  // "/go" itself does not contain "/b", so the load starts and only its redirect is refused.
  // Unlike a navigation refused at the outset, this one ends with an error, so load() returns.
  delegate_->refuse = "/b";
  load(url("/go"));  // its redirect refused
  EXPECT_EQ(delegate_->errors.back().code, 102);
  EXPECT_EQ(view_->currentPageURL(), url("/missing"));
  delegate_->refuse.clear();

  // The request's time-out (scaled) fails the load; the page stays.
  Settings::shared().set("http.timeoutScale", "0.01");
  load(NSURLRequest::requestWithURL(url("/slow"), NSURLRequestReloadIgnoringLocalCacheData, 10));
  EXPECT_EQ(delegate_->errors.back().code, NSURLErrorTimedOut);
  EXPECT_EQ(view_->currentPageURL(), url("/missing"));
  // Each load that started has ended exactly once, whether it finished, failed, was refused at its
  // redirect or timed out.
  EXPECT_EQ(delegate_->started, delegate_->ended());
}

TEST_F(UIWebViewNavigationTest, LoadsAndScriptsAreTracedWithoutSecrets) {
  std::vector<std::string> logs;
  LogSink old = setLogSink([&](std::string_view line) { logs.emplace_back(line); });
  // Puts a marked secret in a redirected address, in one that cannot be reached and in the
  // fragment of another scheme, then looks for it in error texts, log lines and traces.
  load(url("/go?token=SECRET1&x=1"));
  load("http://127.0.0.1:1/login?session=SECRET2");
  view_->navigateFromPage("ironmarch://x#SECRET3");
  // The count is read after the navigation began, so this relies on the unsupported scheme's
  // failure being reported from the run loop, not inside the call.
  waitForEnd(delegate_->ended());
  setLogSink(old);

  // One trace per address requested, the redirect's target included; the navigation to the other
  // scheme leaves none. Values of token and session are masked while x=1 stays readable.
  EXPECT_EQ(traces("web-load"),
            (std::vector<std::string>{"web-load " + url("/go?token=…&x=1"), "web-load " + url("/b"),
                                      "web-load http://127.0.0.1:1/login?session=…"}));
  for (const auto& e : delegate_->errors) {
    EXPECT_EQ(e.localizedDescription.find("SECRET"), std::string::npos);
  }
  for (const auto& line : logs) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
  for (const auto& t : traces_) EXPECT_EQ(t.find("SECRET"), std::string::npos) << t;

  view_->setScriptHandler([](const std::string& s) { return s == "1+1" ? "2" : ""; });
  EXPECT_EQ(view_->stringByEvaluatingJavaScriptFromString("1+1"), "2");
  // In the trace the bar becomes \| and the newline \n, so a script with line breaks still takes a
  // single line.
  view_->stringByEvaluatingJavaScriptFromString("f('a|b\nc')");
  // The second argument is what gets traced in place of the script. The script itself is still
  // evaluated and kept unchanged, as the last check shows.
  view_->stringByEvaluatingJavaScriptFromString(
      "NativeBridge.resultForCallback(7,{\"t\":\"X\"})",
      "NativeBridge.resultForCallback(7,<9 bytes withheld>)");
  EXPECT_EQ(
      traces("web-eval"),
      (std::vector<std::string>{"web-eval 1+1", "web-eval f('a\\|b\\nc')",
                                "web-eval NativeBridge.resultForCallback(7,<9 bytes withheld>)"}));
  EXPECT_EQ(view_->evaluatedScripts().back(), "NativeBridge.resultForCallback(7,{\"t\":\"X\"})");
}

}  // namespace
