// The HTTP layer against real servers on 127.0.0.1: what requests carry, what replies give back,
// time-outs, the body cap, redirects (and none for requests with credentials), refused schemes,
// cancel and abandoning at exit.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSURLConnection.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/LocalHttpServer.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

// Drives the connection API against an in-process HTTP server whose routes echo, redirect, stream
// or hang. Results arrive in a Reply through send(), which pumps the main run loop until the
// completion has run, or in a Recorder acting as delegate; synchronous fetches return directly.
// The /hang route and the tests share mutex_, cv_, hanging_ and release_: a test waits until its
// requests have reached the server, then acts on them in flight. TearDown has to release those
// handlers before it stops the server.
struct Reply {
  bool done = false;
  std::optional<NSHTTPURLResponse> response;
  std::optional<std::string> data;
  std::optional<NSError> error;
};

// Records every delegate operation as one line.
struct Recorder : NSURLConnectionDelegate {
  std::vector<std::string> events;
  std::string body;
  // When set, the connection is cancelled from inside its own response callback, so a cancel
  // during delivery is exercised too.
  bool cancelOnResponse = false;
  bool ended = false;
  void connectionDidReceiveResponse(NSURLConnection& c, const NSHTTPURLResponse& r) override {
    events.push_back("response " + std::to_string(r.statusCode));
    if (cancelOnResponse) c.cancel();
  }
  void connectionDidReceiveData(NSURLConnection&, const std::string& data) override {
    // How many pieces a body arrives in depends on the network, so a run of them is logged as one
    // "data". The event list stays predictable while body gathers every byte.
    if (events.empty() || events.back() != "data") events.push_back("data");
    body += data;
  }
  void connectionDidFinishLoading(NSURLConnection&) override {
    events.push_back("finish");
    // Set on success and on failure alike, so a wait on ended stops either way. A cancelled
    // connection reports neither and leaves it false.
    ended = true;
  }
  void connectionDidFailWithError(NSURLConnection&, const NSError& e) override {
    events.push_back("fail " + std::to_string(e.code));
    ended = true;
  }
};

// Starts a new server for each test and resets the platform with the real clock, which the
// time-out tests need as they wait for real time to pass.
class NSURLConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httpGlobalInit();
    testsupport::resetPlatform(testsupport::Clock::Real);
    auto& s = http_.server();
    s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Reply", "yes");
      res.set_content("hello", "text/plain; charset=utf-8");
    });
    // Echoes what arrived: method, body, a few headers.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.method + "|" + req.body + "|" + req.get_header_value("X-Test") + "|" +
                          req.get_header_value("Content-Type") + "|" +
                          req.get_header_value("Cache-Control") + "|" +
                          req.get_header_value("Cookie"),
                      "text/plain");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Delete("/echo", echo);
    s.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    auto redirect = [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/echo");
    };
    s.Get("/redirect", redirect);
    s.Post("/redirect", redirect);
    s.Get("/loop",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    s.Get("/login", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "sid=s1; Path=/");
      res.set_redirect("/echo");
    });
    s.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
      size_t n = std::stoul(req.get_param_value("n"));
      // With "length" the body is set whole, so its size is announced in Content-Length before any
      // byte of it is read.
      if (req.has_param("length")) {
        res.set_content(std::string(n, 'x'), "application/octet-stream");
        return;
      }
      // Chunked, so the size is known only while reading.
      res.set_chunked_content_provider(
          "application/octet-stream",
          [n, sent = size_t(0)](size_t, httplib::DataSink& sink) mutable {
            // sent lives in the mutable lambda and carries over between calls. For n = 300000 that
            // makes four pieces of 65536 bytes and a last one of 37856, after which done() ends
            // the body.
            std::string piece(std::min<size_t>(65536, n - sent), 'x');
            sent += piece.size();
            sink.write(piece.data(), piece.size());
            if (sent == n) sink.done();
            return true;
          });
    });
    // Answers only when the test ends.
    s.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Counted before the wait, so waitForHangingRequests can tell that the request has arrived
      // while its reply is still held back.
      ++hanging_;
      // The same condition variable serves tests waiting on hanging_ and handlers waiting on
      // release_, so notify_all is needed: notify_one could wake a waiter whose condition is still
      // false.
      cv_.notify_all();
      cv_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    ASSERT_GT(http_.start(), 0);
  }

  void TearDown() override {
    {
      // Handlers still waiting in /hang occupy server threads, so they are released before stop().
      // The lock is dropped before the notify so that they can take it at once.
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    cv_.notify_all();
    http_.stop();
    Settings::shared().clear();
  }

  std::string url(const std::string& path) const { return http_.url(path); }

  // Turns an asynchronous request into a blocking call by running the main loop, where the
  // completion is queued; it must be called on the main thread. The Reply is shared with the
  // completion, so one that arrives after the 60 s limit still writes to live memory.
  Reply send(const NSURLRequest& request) {
    auto reply = std::make_shared<Reply>();
    NSURLConnection::sendAsynchronousRequest(
        request, NSOperationQueue::mainQueue(),
        [reply](const auto& response, const auto& data, const auto& error) {
          reply->done = true;
          reply->response = response;
          reply->data = data;
          reply->error = error;
        });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return reply->done; }, 60));
    return *reply;
  }

  // hanging_ is not lowered when a handler ends, so n is the total number of /hang requests since
  // the test began, not the number waiting now.
  void waitForHangingRequests(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return hanging_ >= n; });
  }

  // Declared before the mutex and condition variable, so destroyed after them. Its handlers use
  // both, which is why the server has to be stopped in TearDown and not left to its destructor.
  testsupport::LocalHttpServer http_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int hanging_ = 0;
  // Stays true once set: later /hang requests in the same test are answered straight away.
  bool release_ = false;
};

TEST_F(NSURLConnectionTest, RequestsCarryMethodBodyAndHeaders) {
  struct Case {
    const char* method;
    std::optional<std::string> body;
    NSURLRequestCachePolicy policy;
    const char* expected;
  } cases[] = {
      {"GET", std::nullopt, NSURLRequestUseProtocolCachePolicy, "GET||t|||"},
      {"POST", "a=1&b=2", NSURLRequestReloadIgnoringLocalCacheData,
       "POST|a=1&b=2|t|application/x-www-form-urlencoded||"},
      {"POST", std::nullopt, NSURLRequestReloadIgnoringLocalAndRemoteCacheData,
       "POST||t|application/x-www-form-urlencoded|no-cache|"},
      {"PUT", "{}", NSURLRequestUseProtocolCachePolicy,
       "PUT|{}|t|application/x-www-form-urlencoded||"},
      {"DELETE", std::nullopt, NSURLRequestUseProtocolCachePolicy, "DELETE||t|||"},
  };
  // The expected strings show the defaults: POST and PUT get the form content type, POST even
  // without a body, while GET and DELETE get none. Of the policies used, the one that ignores
  // remote caches as well adds Cache-Control: no-cache.
  for (const Case& c : cases) {
    NSMutableURLRequest req = NSMutableURLRequest::requestWithURL(url("/echo"), c.policy, 30);
    req.setHTTPMethod(c.method);
    req.setHTTPBody(c.body);
    req.setValueForHTTPHeaderField("t", "X-Test");
    Reply r = send(req);
    ASSERT_FALSE(r.error) << c.method;
    ASSERT_TRUE(r.response && r.data);
    EXPECT_EQ(r.response->statusCode, 201);
    EXPECT_EQ(*r.data, c.expected) << c.method;
  }

  NSMutableURLRequest json = NSMutableURLRequest::requestWithURL(url("/echo"));
  json.setHTTPMethod("POST");
  json.setHTTPBody("{}");
  // The lower-case name must still count as Content-Type. The echo shows the JSON type alone, so
  // the form default was not added beside it.
  json.setValueForHTTPHeaderField("application/json", "content-type");
  EXPECT_EQ(send(json).data, "POST|{}||application/json||");

  Reply hello = send(NSURLRequest::requestWithURL(url("/hello")));
  ASSERT_TRUE(hello.response);
  EXPECT_EQ(hello.response->statusCode, 200);
  EXPECT_EQ(hello.response->valueForHTTPHeaderField("x-reply"), "yes");
  EXPECT_EQ(hello.response->MIMEType(), "text/plain");
  EXPECT_EQ(hello.data, "hello");

  // An HTTP error is a reply, not a failure.
  Reply broken = send(NSURLRequest::requestWithURL(url("/status/500")));
  EXPECT_FALSE(broken.error);
  EXPECT_EQ(broken.response->statusCode, 500);
  EXPECT_EQ(broken.data, "broken");

  // Header injection is refused before anything is sent.
  NSMutableURLRequest bad = NSMutableURLRequest::requestWithURL(url("/echo"));
  // The line break would end the header and start a second one, so the request fails with a
  // bad-URL error.
  bad.setValueForHTTPHeaderField("x\r\nX-Evil: 1", "X-Test");
  EXPECT_EQ(send(bad).error->code, NSURLErrorBadURL);
}

TEST_F(NSURLConnectionTest, DelegateSeesResponsePiecesAndEndOnTheMainThread) {
  auto rec = std::make_shared<Recorder>();
  auto c = NSURLConnection::connectionWithRequest(
      NSURLRequest::requestWithURL(url("/big?n=300000")), rec);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return rec->ended; }, 60));
  EXPECT_EQ(rec->events, (std::vector<std::string>{"response 200", "data", "finish"}));
  EXPECT_EQ(rec->body.size(), 300000u);

  // Cancelling in the response (as the payment flow does on 400) ends every report.
  auto cancelling = std::make_shared<Recorder>();
  cancelling->cancelOnResponse = true;
  // The returned connection is not kept, yet its response still arrives: a caller need not hold it
  // for the transfer to run.
  NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url("/big?n=300000")),
                                         cancelling);
  auto after = std::make_shared<Recorder>();
  RunLoop::main().runUntil([&] { return !cancelling->events.empty(); }, 60);
  // A second transfer run to its end gives the main loop time in which a stray report from the
  // cancelled one would show. The extra runOnce then handles what is still queued.
  NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url("/hello")), after);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return after->ended; }, 60));
  RunLoop::main().runOnce(0);
  EXPECT_EQ(cancelling->events, std::vector<std::string>{"response 200"});

  // Cancelling a transfer in flight: nothing reaches the delegate, even after the server answers.
  auto hung = std::make_shared<Recorder>();
  auto h = NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url("/hang")), hung);
  // Without this wait the cancel could come before the request was sent, and the in-flight case
  // would not be tested.
  waitForHangingRequests(1);
  h->cancel();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
  }
  cv_.notify_all();
  auto last = std::make_shared<Recorder>();
  // release_ is already true, so this request is answered at once. Its arrival on the main loop
  // marks a point by which the cancelled transfer's reply has had its chance to be delivered.
  NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url("/hang")), last);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return last->ended; }, 60));
  EXPECT_EQ(last->body, "late");
  EXPECT_TRUE(hung->events.empty());

  // The delegate is held weakly: once it is gone the connection runs to its end silently.
  auto gone = std::make_shared<Recorder>();
  auto g =
      NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url("/hello")), gone);
  // Expiry right after reset() proves that the connection, still under way, holds no strong
  // reference to its delegate.
  std::weak_ptr<Recorder> watch = gone;
  gone.reset();
  EXPECT_TRUE(watch.expired());
  auto final = std::make_shared<Recorder>();
  NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url("/hello")), final);
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return final->ended; }, 60));
}

TEST_F(NSURLConnectionTest, SynchronousFetches) {
  EXPECT_EQ(dataWithContentsOfURL(url("/hello")), "hello");
  // An HTTP error still yields its body, while a failed connection and a refused scheme both yield
  // nullopt, so the caller of this function cannot tell those two apart.
  EXPECT_EQ(dataWithContentsOfURL(url("/status/500")), "broken");
  EXPECT_EQ(dataWithContentsOfURL("http://127.0.0.1:1/"), std::nullopt);
  EXPECT_EQ(dataWithContentsOfURL("file:///etc/passwd"), std::nullopt);

  std::optional<NSHTTPURLResponse> response;
  std::optional<NSError> error;
  NSMutableURLRequest req = NSMutableURLRequest::requestWithURL(url("/echo"));
  req.setHTTPMethod("POST");
  req.setHTTPBody("x=1");
  auto body = NSURLConnection::sendSynchronousRequest(req, &response, &error);
  EXPECT_EQ(body, "POST|x=1||application/x-www-form-urlencoded||");
  EXPECT_FALSE(error);
  EXPECT_EQ(response->statusCode, 201);
}

TEST_F(NSURLConnectionTest, TimeOutsAreTheRequestsScaledBySetting) {
  struct Case {
    double timeout;
    const char* scale;
  } cases[] = {{0.2, nullptr}, {30, "0.005"}};
  for (const Case& c : cases) {
    // 30 s × 0.005 gives a limit of 0.15 s. The setting stays in force afterwards, so the unscaled
    // 0.2 s case has to come first.
    if (c.scale) Settings::shared().set("http.timeoutScale", c.scale);
    Reply r = send(
        NSURLRequest::requestWithURL(url("/hang"), NSURLRequestUseProtocolCachePolicy, c.timeout));
    ASSERT_TRUE(r.error) << c.timeout;
    EXPECT_EQ(r.error->code, NSURLErrorTimedOut);
    EXPECT_EQ(r.error->domain, "NSURLErrorDomain");
    EXPECT_FALSE(r.response);
  }
  Settings::shared().set("http.timeoutScale", "0.005");  // 60 s default: 0.3 s
  EXPECT_EQ(dataWithContentsOfURL(url("/hang")), std::nullopt);
  for (const char* bad : {"0", "-1", "nan", "x"}) {
    Settings::shared().set("http.timeoutScale", bad);
    // A scale of zero, below zero, NaN or not a number falls back to 1, leaving the request's own
    // time-out unchanged.
    EXPECT_EQ(httpTimeoutScale(), 1) << bad;
  }
}

TEST_F(NSURLConnectionTest, BodiesAreCappedAt16MiB) {
  // The limit is inclusive: exactly cap bytes pass and cap + 1 fails. The larger size is tried
  // both ways, since Content-Length reveals it in advance and a chunked body only as it is read.
  const size_t cap = HTTPTransfer::kMaxBodyBytes;
  struct Case {
    size_t size;
    bool length;  // Content-Length given
    bool ok;
  } cases[] = {{cap, false, true}, {cap + 1, false, false}, {cap + 1, true, false}};
  for (const Case& c : cases) {
    std::string path = "/big?n=" + std::to_string(c.size) + (c.length ? "&length=1" : "");
    Reply r = send(NSURLRequest::requestWithURL(url(path)));
    if (c.ok) {
      ASSERT_FALSE(r.error) << path;
      EXPECT_EQ(r.data->size(), c.size);
    } else {
      ASSERT_TRUE(r.error) << path;
      EXPECT_EQ(r.error->code, NSURLErrorDataLengthExceedsMaximum) << path;
      // Nothing of an oversized body is handed over, so a caller cannot mistake a cut-off body for
      // a whole one.
      EXPECT_FALSE(r.data);
    }
  }
}

TEST_F(NSURLConnectionTest, RedirectsAreLimitedAndNotFollowedWithCredentials) {
  // Followed, with the cookie the first hop set sent on the next; a POST becomes a GET.
  Reply followed = send(NSURLRequest::requestWithURL(url("/login")));
  ASSERT_TRUE(followed.response);
  EXPECT_EQ(followed.response->URL, url("/echo"));
  EXPECT_EQ(followed.data, "GET|||||sid=s1");
  // The sid cookie from /login is still stored and goes out with this request as well. A stored
  // cookie does not count as a credential here, since the redirect is followed; only a Cookie
  // header set on the request does. The POST arrives as a GET, without a content type.
  NSMutableURLRequest emptyPost = NSMutableURLRequest::requestWithURL(url("/redirect"));
  emptyPost.setHTTPMethod("POST");
  EXPECT_EQ(send(emptyPost).data, "GET|||||sid=s1");

  EXPECT_EQ(send(NSURLRequest::requestWithURL(url("/loop"))).error->code,
            NSURLErrorHTTPTooManyRedirects);
  // The scheme is checked again on each hop, so a server cannot steer a web request to a local
  // file.
  EXPECT_EQ(send(NSURLRequest::requestWithURL(url("/to-file"))).error->code,
            NSURLErrorUnsupportedURL);
  EXPECT_EQ(dataWithContentsOfURL(url("/loop")), std::nullopt);

  // With credentials, the redirect itself is the reply.
  struct Case {
    const char* what;
    // An empty path selects the URL with user info, which needs the server's port and so is put
    // together in the loop.
    std::string path;
    const char* header;
    std::optional<std::string> body;
  } cases[] = {
      {"body", "/redirect", nullptr, "pw=1"},
      {"authorization", "/redirect", "Authorization", std::nullopt},
      {"cookie header", "/redirect", "Cookie", std::nullopt},
      {"token item", "/redirect?access_Token=x", nullptr, std::nullopt},
      {"sign item", "/redirect?a=1&sign=x", nullptr, std::nullopt},
      {"user info", "", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string u = c.path.empty()
                        ? "http://u:p@127.0.0.1:" + std::to_string(http_.port()) + "/redirect"
                        : url(c.path);
    NSMutableURLRequest req = NSMutableURLRequest::requestWithURL(u);
    if (c.body) {
      req.setHTTPMethod("POST");
      req.setHTTPBody(c.body);
    }
    // The value is the same for both headers: the header's name is what makes the request count as
    // carrying credentials.
    if (c.header) req.setValueForHTTPHeaderField("secret", c.header);
    // The predicate is checked on its own first, then its effect on the transfer, so a failure
    // shows which of the two broke. access_Token in the cases shows that letter case does not hide
    // an item name.
    EXPECT_TRUE(carriesCredentials(req)) << c.what;
    Reply r = send(req);
    ASSERT_TRUE(r.response) << c.what;
    EXPECT_EQ(r.response->statusCode, 302) << c.what;
    // The Location value comes back as the server sent it, relative and not resolved against the
    // request's URL.
    EXPECT_EQ(r.response->valueForHTTPHeaderField("Location"), "/echo") << c.what;
  }
  for (const char* plain : {"/redirect?a=1", "/redirect?mon=1#token=x", "/redirect?keys"}) {
    NSURLRequest req = NSURLRequest::requestWithURL(url(plain));
    // Of these three just "?keys" counts, even though it has no value. In the second URL "token"
    // comes after the #, so it belongs to the fragment and not to the query items.
    EXPECT_EQ(carriesCredentials(req), std::string(plain) == "/redirect?keys") << plain;
  }
}

TEST_F(NSURLConnectionTest, OnlyHttpAndHttpsAreFetched) {
  for (const char* u : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/",
                        "dict://127.0.0.1/", "ironmarch://getSDKVersion#x", "no url at all"}) {
    Reply r = send(NSURLRequest::requestWithURL(u));
    ASSERT_TRUE(r.error) << u;
    // Text that is no URL at all gives the same code as a refused scheme, so callers have one case
    // to handle.
    EXPECT_EQ(r.error->code, NSURLErrorUnsupportedURL) << u;
  }
}

TEST_F(NSURLConnectionTest, AbandoningEndsEveryTransferAndRefusesLaterOnes) {
  // Starts with a value no fetch here returns, so nullopt after the join proves that the fetch
  // came back and failed.
  std::optional<std::string> fetched = "unset";
  std::thread fetcher([&] { fetched = dataWithContentsOfURL(url("/hang")); });
  auto rec = std::make_shared<Recorder>();
  NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(url("/hang")), rec);
  bool asyncDone = false;
  NSURLConnection::sendAsynchronousRequest(NSURLRequest::requestWithURL(url("/hang")),
                                           NSOperationQueue::mainQueue(),
                                           [&](auto&, auto&, auto&) { asyncDone = true; });
  // One synchronous fetch, one delegate connection and one completion request must all be at the
  // server first; otherwise a transfer might be refused at its start instead of abandoned midway.
  waitForHangingRequests(3);
  httpAbandonAll();
  // release_ is still false, so the server has not answered: the join can return only because the
  // transfer was abandoned. It also has to come before fetched is read, as the other thread writes
  // it.
  fetcher.join();  // a synchronous fetch on another thread comes back at once
  EXPECT_EQ(fetched, std::nullopt);
  EXPECT_TRUE(httpAbandoned());

  Reply later = send(NSURLRequest::requestWithURL(url("/hello")));
  // A request made after abandoning does complete, with a cancelled error, unlike those abandoned
  // in flight, whose completions stay silent. Without that, send() would wait out its 60 s.
  EXPECT_EQ(later.error->code, NSURLErrorCancelled);
  EXPECT_EQ(dataWithContentsOfURL(url("/hello")), std::nullopt);
  RunLoop::main().runOnce(0);
  EXPECT_TRUE(rec->events.empty());  // abandoned transfers report nothing
  EXPECT_FALSE(asyncDone);

  // Abandoning is a lasting state outside any one connection, so it is lifted here, and a normal
  // fetch confirms that transfers work again.
  httpAllowTransfersAgain();
  EXPECT_EQ(dataWithContentsOfURL(url("/hello")), "hello");
}

}  // namespace
