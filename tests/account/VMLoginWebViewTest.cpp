// The login page bridge in a real web view whose current page comes from a local HTTP server:
// requests played as the page's own navigations, replies read back from the evaluated scripts
// as a page would read them, the companion-app logins against a local stand-in of the Tolvalink
// API, and nothing for pages of another origin.
#include "account/VMLoginWebView.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/DeviceFixture.h"
#include "account/TOLVAAuthorisation.h"
#include "account/TolvaStore.h"
#include "account/VMLoginDataManager.h"
#include "account/VMLoginSettings.h"
#include "account/VMLoginURLEncode.h"
#include "platform/Json.h"
#include "platform/NSURL.h"
#include "platform/NSUserDefaults.h"
#include "platform/PercentEscapes.h"
#include "platform/Trace.h"
#include "platform/UIAlertView.h"
#include "platform/UIKit.h"
#include "platform/URLParts.h"
#include "platform/WallClock.h"
#include "support/LocalHttpServer.h"
#include "support/TraceCapture.h"

namespace {

using platform::Value;

const double kNow = 1772442303.75;
const int64_t kNowSeconds = 1772442303;
// Both values are distinctive texts, because SetUp forbids them in the logs by plain text search;
// a common word here could match an unrelated line.
const char kRegCode[] = "REGCODE-7Q2";
const char kTLKey[] = "TLKEY-93XK";

// Routes the page's navigations as the login session does: a request the bridge took is
// cancelled.
class Router : public platform::UIWebViewDelegate {
 public:
  // The view gets this router as its delegate, so the router refers back to it weakly. The two can
  // then not keep each other alive, however the view holds its delegate.
  explicit Router(std::weak_ptr<VMLoginWebView> view) : view_(std::move(view)) {}
  bool webViewShouldStartLoadWithRequest(platform::UIWebView&, const platform::NSURLRequest& r,
                                         platform::UIWebViewNavigationType) override {
    auto view = view_.lock();
    // The answer is inverted: handleRequest returns true for a request it took, and false from
    // here cancels the navigation. If the view is already gone, the navigation is let through.
    return !(view && view->handleRequest(r));
  }
  void webViewDidFinishLoad(platform::UIWebView&) override { ++loads; }
  void webViewDidFailLoadWithError(platform::UIWebView&, const platform::NSError&) override {
    ++loads;
  }
  // Counts finished and failed loads alike, so a wait for "one more load" ends either way. A test
  // that needs a successful load must check the current page as well.
  int loads = 0;

 private:
  std::weak_ptr<VMLoginWebView> view_;
};

class Owner : public IRMWebViewDelegate {
 public:
  void removeView(platform::UIView& view) override { removed.push_back(&view); }
  // Addresses are kept for comparison only and are not dereferenced, so an entry may outlive its
  // view.
  std::vector<platform::UIView*> removed;
};

// A script "NAME(ARGS)" read as a page would: its arguments as JSON values.
std::optional<std::vector<Value>> callArguments(const std::string& script,
                                                const std::string& name) {
  // rfind with position 0 matches only at the start of the script. back() is reached only after
  // that match, so it is not called on an empty script.
  if (script.rfind(name + "(", 0) != 0 || script.back() != ')') return std::nullopt;
  // Cuts out what stands between the brackets. For the name "f" and the script "f(7)", substr(2, 4
  // - 1 - 2) gives "7".
  std::string inner = script.substr(name.size() + 1, script.size() - name.size() - 2);
  // A single value is tried before any split, since a comma may lie inside it: ["a","b"] is one
  // argument, not two.
  if (auto one = platform::parseJson(inner)) return std::vector<Value>{*one};
  // A comma inside a text or an array is no separator, so each comma is tried until both sides
  // parse. In "a,b",[1] the first comma leaves the unfinished text "a on the left; the second one
  // splits correctly. Three arguments never split into two valid halves and give nothing.
  for (size_t comma = inner.find(','); comma != std::string::npos;
       comma = inner.find(',', comma + 1)) {
    auto first = platform::parseJson(inner.substr(0, comma));
    auto second = platform::parseJson(inner.substr(comma + 1));
    if (first && second) return std::vector<Value>{*first, *second};
  }
  return std::nullopt;
}

struct Reply {
  Value callbackId;
  Value result;
};
std::optional<Reply> readReply(const std::string& script) {
  auto args = callArguments(script, "NativeBridge.resultForCallback");
  // A reply carries the callback id and the result. A script with one argument parses in
  // callArguments but is refused here.
  if (!args || args->size() != 2) return std::nullopt;
  return Reply{(*args)[0], (*args)[1]};
}

// The one element of a reply or page-function argument; the page parses texts twice.
Value element(const Value& result) {
  // A wrong shape yields a marker text instead of an index out of range, so the caller's
  // comparison fails and prints what was wrong.
  if (!result.array() || result.array()->size() != 1) return Value("(not one element)");
  return (*result.array())[0];
}
Value parsedElement(const Value& result) {
  // Texts such as the account list are JSON within JSON: for the result ["[]"] the element is the
  // text "[]", and parsing that gives the empty array.
  Value e = element(result);
  if (!e.string()) return Value("(not a text)");
  return platform::parseJson(*e.string()).value_or(Value("(not JSON)"));
}

// The JSON is percent-encoded as a whole, so a "#", quote or "%" within it cannot change how the
// URL is split. The id 7 gives a fragment like %7B%22callbackId%22%3A7%7D.
std::string request(const std::string& method, const Value& json) {
  return "ironmarch://" + method + "#" +
         VMLoginURLEncode::URLEncodedString(platform::writeJson(json));
}
Value withId(Value id, std::optional<Value> args = std::nullopt) {
  Value json = Value::Dictionary{};
  json.set("callbackId", std::move(id));
  // The arguments go in as JSON text, not as a nested object, so their quotes are escaped once
  // more: "args":"{\"uid\":\"1\"}". The bridge refuses a nested object, which the saved-accounts
  // test checks by setting one itself.
  if (args) json.set("args", platform::writeJson(*args));
  return json;
}
Value object(std::initializer_list<std::pair<const char*, Value>> members) {
  Value v = Value::Dictionary{};
  for (const auto& [k, m] : members) v.set(k, m);
  return v;
}

// Runs a real VMLoginWebView against two local servers. login_ stands for the login page's site
// and for the Tolvalink API, other_ for a foreign site. Tests play bridge requests with call() or
// replyTo(), which go through the router to the view, and then read the evaluated scripts, logs,
// alerts and opened URLs. The account manager, settings and device state are shared by the whole
// process, so SetUp puts them into a known state and TearDown drops the callbacks again.
class VMLoginWebViewTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Page loads go over real sockets, so the run loop must wait in real time. The time that the
    // accounts are stamped with is a separate clock, set to kNow below.
    platform::RunLoop::main().setVirtualClock(false);
    platform::UIApplication::sharedApplication().reset();
    platform::NSUserDefaults::standardUserDefaults().reset();
    TOLVAAuthorisation::resetHandOff();
    platform::WallClock::set(kNow);
    traces_.emplace();

    auto page = [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>login</body></html>", "text/html");
    };
    login_.server().Get("/sdk2/index.html", page);
    login_.server().Get("/sdk2/help.html", page);
    // The pattern has to match the whole path, so this handler does not also answer
    // /auth/refresh_token, and checks and refreshes are counted apart.
    login_.server().Get("/auth/", [this](const httplib::Request&, httplib::Response& res) {
      // The handlers run on the server's threads while the test body sets the replies and reads
      // the counters, so both sides take the lock.
      std::lock_guard<std::mutex> lock(mutex_);
      ++checks_;
      res.set_content(checkReply_, "text/plain");
    });
    login_.server().Get("/auth/refresh_token",
                        [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard<std::mutex> lock(mutex_);
                          ++refreshes_;
                          res.set_content(refreshReply_, "text/plain");
                        });
    // The same path as on the login server: the two pages differ in nothing but the port, which is
    // enough to make another origin.
    other_.server().Get("/sdk2/index.html", page);
    other_.server().Get("/bounce", [](const httplib::Request& req, httplib::Response& res) {
      // The parameter arrives already percent-decoded, so a caller has to encode the target once
      // more than the target itself needs.
      res.set_redirect(req.get_param_value("to"));
    });
    // The servers start before the settings are written, because the addresses set below are built
    // from the running login server.
    ASSERT_GT(login_.start(), 0);
    ASSERT_GT(other_.start(), 0);
    platform::Settings::shared().set("login.pageURL", login_.url("/sdk2/index.html"));
    platform::Settings::shared().set("tolva.apiBase", login_.url("/"));

    VMLoginDataManager& store = VMLoginDataManager::shareManager();
    store.setDatasource({});
    store.deleteAllUser();
    store.setMaxCount(3);
    store.configSDkWithAppid(1297042507, true, false, true, "main", "seco", kRegCode);
    store.setTLKey(kTLKey);
    // Several tests check whether a callback is held, so one left behind by an earlier test would
    // make them pass or fail wrongly.
    store.setSuccess(nullptr);
    store.setFail(nullptr);
    store.setResponse(nullptr);
    forbidInLogs(kRegCode);
    forbidInLogs(kTLKey);

    // The view comes first because the router takes a weak reference to it; the fixture then holds
    // both for the length of the test.
    view_ = std::make_shared<VMLoginWebView>();
    router_ = std::make_shared<Router>(view_);
    view_->setDelegate(router_);
  }

  void TearDown() override {
    // The servers stop first, so that no handler is still using the fixture's counters and replies
    // while the rest is taken down.
    login_.stop();
    other_.stop();
    // The lines are copied before the capture ends. After the reset traceLines() returns an empty
    // list, and the search for secrets below would pass without having looked at anything.
    std::vector<std::string> traced = traceLines();
    traces_.reset();
    for (const auto& line : traced)
      for (const auto& secret : traceSecrets_)
        EXPECT_EQ(line.find(secret), std::string::npos) << "traced: " << line;
    VMLoginDataManager& store = VMLoginDataManager::shareManager();
    store.setSuccess(nullptr);
    store.setFail(nullptr);
    store.setResponse(nullptr);
    platform::WallClock::reset();
    platform::UIApplication::sharedApplication().reset();
    DeviceTest::TearDown();
  }

  void open(const std::string& url) {
    // The counter is read before the load starts, so a load that ends at once is not missed. As
    // failures count too, the URL check afterwards is what proves that the page arrived.
    int before = router_->loads;
    view_->loadRequest(platform::NSURLRequest::requestWithURL(url));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return router_->loads > before; }, 60));
    ASSERT_EQ(view_->currentPageURL(), url);
  }
  void openLoginPage() { open(login_.url("/sdk2/index.html")); }

  // Plays the page navigating to a bridge request; returns the scripts it evaluated.
  std::vector<std::string> call(const std::string& url) {
    // Scripts pile up over the whole test, so the count before the navigation marks where this
    // call's own scripts begin. Scripts evaluated after navigateFromPage returns, such as answers
    // to a later login response, are not in the list.
    size_t before = view_->evaluatedScripts().size();
    view_->navigateFromPage(url);
    const auto& all = view_->evaluatedScripts();
    return {all.begin() + static_cast<long>(before), all.end()};
  }
  std::vector<std::string> call(const std::string& method, const Value& json) {
    return call(request(method, json));
  }
  // The reply of a method that answers at once.
  Reply replyTo(const std::string& method, const Value& json) {
    auto scripts = call(method, json);
    // ASSERT macros cannot be used in a function that returns a value, so a failed expectation is
    // recorded and an empty Reply is returned, which the caller's own comparisons then reject.
    EXPECT_EQ(scripts.size(), 1u) << method;
    if (scripts.size() != 1) return {};
    auto reply = readReply(scripts[0]);
    EXPECT_TRUE(reply) << scripts[0];
    return reply.value_or(Reply{});
  }

  void storeTolvaUser() {
    // Together these values make a login that can be checked with the API instead of being handed
    // to the companion app. The old access token differs from the one a refresh gives, so a test
    // can tell which of them reached the page.
    TolvaStore::setValue("tolva_user_id", "42");
    TolvaStore::setValue("tolva_user_name", "Ann");
    TolvaStore::setValue("tolva_access_token", "ACCESS-OLD-51");
    TolvaStore::setValue("tolva_refresh_token", "REFRESH-77");
    TolvaStore::setValue("tolva_appid", "vm7");
    TolvaStore::setValue("tolva_appkey", "K-STORED");
  }

  std::vector<std::string> traceLines() {
    return traces_ ? traces_->lines() : std::vector<std::string>{};
  }
  std::vector<std::string> webEvals() {
    std::vector<std::string> out;
    // "web-eval " is nine characters long, so substr(9) leaves just the traced script.
    for (const auto& t : traceLines())
      if (t.rfind("web-eval ", 0) == 0) out.push_back(t.substr(9));
    return out;
  }
  int count(const std::string& logLine) {
    int n = 0;
    // Whole lines are compared, so a line that merely contains the text does not count; each match
    // adds 1.
    for (const auto& l : logLines()) n += l == logLine;
    return n;
  }
  // Values that must appear in no trace line (the log lines are checked by the fixture).
  void secret(const std::string& value) {
    // The search happens in TearDown over all traces of the test, so a value leaked before this
    // call is found too.
    traceSecrets_.push_back(value);
    forbidInLogs(value);
  }

  testsupport::LocalHttpServer login_, other_;
  std::shared_ptr<VMLoginWebView> view_;
  std::shared_ptr<Router> router_;
  // Guards the two counters and the two reply texts below, which the server's handlers share with
  // the test body.
  std::mutex mutex_;
  // From SetUp to TearDown only.
  std::optional<testsupport::TraceCapture> traces_;
  std::vector<std::string> traceSecrets_;
  int checks_ = 0, refreshes_ = 0;
  // Both replies refuse by default, so a test that forgets to set them cannot be given a
  // successful login by accident.
  std::string checkReply_ = R"({"result":0,"msg":"access_token无效"})";
  std::string refreshReply_ = R"({"result":0,"msg":"refresh_token无效"})";
};

TEST_F(VMLoginWebViewTest, GetSDKVersionRepliesWithTheCallbackIdAndIsCancelled) {
  openLoginPage();
  // Called directly to see the return value: true means taken, which the router turns into a
  // cancelled navigation.
  EXPECT_TRUE(view_->handleRequest(
      platform::NSURLRequest::requestWithURL(request("getSDKVersion", withId(7)))));
  ASSERT_EQ(view_->evaluatedScripts().size(), 1u);
  // The script is NativeBridge.resultForCallback(7,["2.0"]). The result is wrapped in an array of
  // one element even for a single text.
  std::string expected =
      "NativeBridge.resultForCallback(7," + platform::writeJson(Value::Array{"2.0"}, true) + ")";
  EXPECT_EQ(view_->evaluatedScripts()[0], expected);
  // The version is no secret, so the trace shows the script in full, unlike the replies that carry
  // accounts or identifiers.
  EXPECT_EQ(webEvals(), std::vector<std::string>{platform::traceField(expected)});
  EXPECT_EQ(count("获取登录SDK版本号"), 1);

  // Played as the page's navigation: answered in the page, and the page stays where it was.
  Reply r = replyTo("getSDKVersion", withId(7));
  // The id returns as the number 7, not as the text "7"; a page that looks its callbacks up by
  // strict comparison depends on this.
  EXPECT_EQ(r.callbackId, Value(7));
  EXPECT_EQ(r.result, Value(Value::Array{"2.0"}));
  EXPECT_EQ(view_->currentPageURL(), login_.url("/sdk2/index.html"));
  EXPECT_TRUE(platform::UIAlertView::shownAlerts().empty());
}

TEST_F(VMLoginWebViewTest, UnusableRequestsAlertAndAreNotTaken) {
  openLoginPage();
  // The cases fail in the order the request is read. A fragment that is missing, does not decode,
  // or is no JSON object gives the first alert: %5B7%5D is [7], valid JSON but an array. An object
  // without callbackId gives the second. Addresses that do not start with the lower-case scheme
  // are not bridge requests and raise no alert.
  struct Case {
    std::string url;
    const char* alert;  // none: nothing shown
  } cases[] = {
      {"ironmarch://getSDKVersion", "json参数为空"},
      {"ironmarch://getSDKVersion#", "json参数为空"},
      {"ironmarch://getSDKVersion#not%20json", "json参数为空"},
      {"ironmarch://getSDKVersion#%FF%FE", "json参数为空"},
      {"ironmarch://getSDKVersion#%5B7%5D", "json参数为空"},
      {"ironmarch://getSDKVersion#%227%22", "json参数为空"},
      // A NUL byte after the object is a trailing byte like any other.
      {"ironmarch://getSDKVersion#%7B%22callbackId%22%3A7%7D%00", "json参数为空"},
      {"ironmarch://getSDKVersion#%7B%22callbackId%22%3A7%7D%00x", "json参数为空"},
      {request("getSDKVersion", object({{"args", "{}"}})), "回调ID为空"},
      {login_.url("/sdk2/help.html"), nullptr},
      {"https://example.com/x#%7B%22callbackId%22%3A7%7D", nullptr},
      {"IRONMARCH://getSDKVersion#%7B%22callbackId%22%3A7%7D", nullptr},
  };
  for (const Case& c : cases) {
    // Shown alerts are kept until reset, so without this the size check would also count the
    // alerts of earlier cases.
    platform::UIAlertView::reset();
    EXPECT_FALSE(view_->handleRequest(platform::NSURLRequest::requestWithURL(c.url))) << c.url;
    auto shown = platform::UIAlertView::shownAlerts();
    if (!c.alert) {
      EXPECT_TRUE(shown.empty()) << c.url;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.url;
    EXPECT_EQ(shown[0].title, "提示");
    EXPECT_EQ(shown[0].message, c.alert);
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"确认"});
  }
  EXPECT_TRUE(view_->evaluatedScripts().empty());

  // A method that matches none is taken and does nothing.
  platform::UIAlertView::reset();
  // The request is well formed, so it is taken and its navigation cancelled, but the page gets
  // neither a reply nor an alert.
  EXPECT_TRUE(view_->handleRequest(
      platform::NSURLRequest::requestWithURL(request("noSuchMethod", withId(7)))));
  EXPECT_TRUE(view_->evaluatedScripts().empty());
  EXPECT_TRUE(platform::UIAlertView::shownAlerts().empty());
}

TEST_F(VMLoginWebViewTest, SavedAccountsAreAddedFoundAndDeleted) {
  openLoginPage();
  secret("tok-one-5521");
  secret("tok-two-8830");

  Reply none = replyTo("findUser", withId(1));
  // With no accounts the element is the text "[]" and not an empty array, as the page parses the
  // list a second time.
  EXPECT_EQ(element(none.result), Value("[]"));

  Value ann = object({{"uid", "1"}, {"uname", "Ann"}, {"token", "tok-one-5521"}});
  EXPECT_EQ(replyTo("addUser", withId(2, ann)).result, Value(Value::Array{true}));
  // Without usable arguments: false, and nothing stored.
  EXPECT_EQ(replyTo("addUser", withId(3)).result, Value(Value::Array{false}));
  // The same account as a nested object instead of JSON text: it counts as no arguments, so the
  // answer is false.
  Value notText = withId(3);
  notText.set("args", ann);
  EXPECT_EQ(replyTo("addUser", notText).result, Value(Value::Array{false}));
  EXPECT_EQ(VMLoginDataManager::shareManager().datasource().size(), 1u);

  // The accounts need different times, or the newest-first order checked below would not be
  // determined by their age.
  platform::WallClock::advance(60);
  Value bob = object({{"uid", "2"}, {"uname", "Bob"}, {"token", "tok-two-8830"}});
  replyTo("addUser", withId(4, bob));
  // Four calls were made, two of them refused: the line is logged whether or not an account is
  // stored.
  EXPECT_EQ(count("添加用户"), 4);

  Reply two = replyTo("findUser", withId(5));
  Value list = parsedElement(two.result);
  ASSERT_TRUE(list.array()) << platform::writeJson(two.result);
  ASSERT_EQ(list.array()->size(), 2u);
  // The manager's own order is the reference, so the page must get the accounts in the same
  // sequence and not just the same set.
  auto order = VMLoginDataManager::shareManager().findUser();
  for (size_t i = 0; i < 2; ++i) {
    const Value& a = (*list.array())[i];
    EXPECT_EQ(a.stringFor("uid"), order[i]->uid);
    EXPECT_EQ(a.stringFor("uname"), order[i]->uname);
    EXPECT_EQ(a.stringFor("token"), order[i]->token);
    ASSERT_TRUE(a.find("time") && a.find("time")->isInteger());
    EXPECT_EQ(a.find("time")->asInteger(), order[i]->time);
  }
  EXPECT_EQ(order[0]->time, kNowSeconds + 60);  // newest first

  // The saved accounts are withheld from the trace; the size stands in for them.
  std::string script = view_->evaluatedScripts().back();
  // "NativeBridge.resultForCallback(" has 31 characters and "5," two more, so the argument begins
  // at 33. Taking size - 34 characters leaves out the closing bracket. The size in the trace is
  // that of this argument alone, in bytes.
  std::string argument = script.substr(33, script.size() - 34);
  EXPECT_EQ(webEvals().back(), "NativeBridge.resultForCallback(5,<" +
                                   std::to_string(argument.size()) + " bytes withheld>)");

  EXPECT_TRUE(call("deleteUser", withId(6, object({{"uid", "1"}}))).empty());
  // Without a uid nothing is deleted: Bob's account is still there in the check that follows.
  EXPECT_TRUE(call("deleteUser", withId(6)).empty());
  ASSERT_EQ(VMLoginDataManager::shareManager().datasource().size(), 1u);
  EXPECT_EQ(VMLoginDataManager::shareManager().datasource()[0]->uid, "2");
  EXPECT_TRUE(call("deleteAllUser", withId(7)).empty());
  EXPECT_EQ(element(replyTo("findUser", withId(8)).result), Value("[]"));
}

TEST_F(VMLoginWebViewTest, ConfigurationAndDeviceIdentifierAreWithheldFromTheTrace) {
  openLoginPage();
  Reply config = replyTo("getLoginConfig", withId(1));
  Value c = parsedElement(config.result);
  EXPECT_EQ(c.stringFor("appId"), "1297042507");
  // A missing member would give a null pointer, so it is replaced by a null value, which fails the
  // comparison instead of crashing.
  EXPECT_EQ(c.find("isShowTourist") ? *c.find("isShowTourist") : Value(), Value(true));
  EXPECT_EQ(c.stringFor("regCode"), kRegCode);

  // Read from the manager first, so that the reply is compared with the value in use and the value
  // can be declared secret before the page asks for it.
  std::optional<std::string> uuid = VMLoginDataManager::shareManager().getUUID();
  ASSERT_TRUE(uuid && !uuid->empty());
  secret(*uuid);
  Reply unique = replyTo("getUniqueValue", withId(2));
  EXPECT_EQ(unique.result, Value(Value::Array{*uuid}));

  auto evals = webEvals();
  ASSERT_EQ(evals.size(), 2u);
  // Only the beginning is compared, up to the "<" that opens the size note. The callback id stays
  // readable, so a trace still shows which request was answered.
  EXPECT_EQ(evals[0].rfind("NativeBridge.resultForCallback(1,<", 0), 0u) << evals[0];
  EXPECT_EQ(evals[1].rfind("NativeBridge.resultForCallback(2,<", 0), 0u) << evals[1];
  // SetUp has already forbidden the code in the logs; this adds the traces, which matter here
  // because the configuration reply contains it.
  traceSecrets_.push_back(kRegCode);
}

TEST_F(VMLoginWebViewTest, CanOpenAppAndOpenApp) {
  openLoginPage();
  // The answer depends on the scheme asked for, not on whether some app is installed. "wei xin" is
  // refused although the device lists it, as a space cannot be part of a URL scheme, and a request
  // without the argument gets false instead of no reply.
  struct Case {
    const char* installed;
    std::optional<std::string> scheme;
    bool answer;
  } cases[] = {
      {R"(["TolvalinkAuthLogin"])", "TolvalinkAuthLogin", true},
      {R"(["weixin"])", "TolvalinkAuthLogin", false},
      {R"(["weixin"])", "weixin", true},
      {R"(["weixin"])", "alipay", false},
      {R"(["weixin", "wei xin"])", "wei xin", false},
      {R"(["weixin"])", std::nullopt, false},
  };
  for (const Case& c : cases) {
    // The profile starts afresh, so schemes installed for an earlier case cannot make a later one
    // succeed.
    platform::DeviceProfile::current().reset();
    profile(std::string(R"({"installedSchemes": )") + c.installed + "}");
    Value json = c.scheme ? withId(9, object({{"URLSchemes", *c.scheme}})) : withId(9);
    EXPECT_EQ(replyTo("canOpenApp", json).result, Value(Value::Array{c.answer}))
        << c.scheme.value_or("(none)");
  }
  // Logged once, for the third case, the only one that asks for exactly this scheme.
  EXPECT_EQ(count("stringSchemes:weixin"), 1);
  // Two of the six cases answer true, the first and the third.
  EXPECT_EQ(count("re:" + platform::writeJson(Value::Array{true}, true)), 2);
  // Asking opens nothing.
  EXPECT_TRUE(platform::UIApplication::sharedApplication().openedURLs().empty());

  EXPECT_TRUE(call("openApp", withId(1, object({{"URLSchemes", "weixin"}}))).empty());
  // Without a scheme nothing is opened and no reply is sent, so the list below holds the first
  // call's URL alone.
  EXPECT_TRUE(call("openApp", withId(2)).empty());
  EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{"weixin://"});
}

TEST_F(VMLoginWebViewTest, CloseWebViewAsksTheOwnerWhileThereIsOne) {
  openLoginPage();
  auto owner = std::make_shared<Owner>();
  view_->setWebDelegate(owner);
  EXPECT_TRUE(call("closeWebView", withId(1)).empty());
  EXPECT_EQ(owner->removed, std::vector<platform::UIView*>{view_.get()});
  // The test drops its owner while the view is still in use. The next request must still be taken,
  // logged and left without a reply.
  owner.reset();
  EXPECT_TRUE(call("closeWebView", withId(2)).empty());
  EXPECT_EQ(count("关闭当前显示的webview窗口"), 2);
}

TEST_F(VMLoginWebViewTest, QuickIrmLoginAnswersThroughThePageFunctions) {
  openLoginPage();
  profile(R"({"installedSchemes": ["VMIronmarch"]})");
  EXPECT_TRUE(call("quickIrmLogin", withId(1)).empty());
  VMLoginDataManager& store = VMLoginDataManager::shareManager();
  // The request itself sends no script. It leaves two callbacks in the manager, and the page gets
  // its answer when one of them is called, as the test does below in place of the other app.
  ASSERT_TRUE(store.success() && store.fail());
  EXPECT_EQ(count("快速登录"), 1);

  secret("irm-token-6610");
  store.success()(object({{"uid", "5"}, {"uname", "Cy"}, {"token", "irm-token-6610"}}));
  // A failure without an error object reaches the page as nothing at all: three callback calls
  // give two scripts.
  store.fail()(nullptr);
  platform::NSError error{"VMLoginErrorDomain", 1, "failed"};
  store.fail()(&error);
  const auto& scripts = view_->evaluatedScripts();
  ASSERT_EQ(scripts.size(), 2u);
  auto success = callArguments(scripts[0], "quickIrmLoginSuccess");
  ASSERT_TRUE(success) << scripts[0];
  EXPECT_EQ(parsedElement((*success)[0]).stringFor("token"), "irm-token-6610");
  auto failure = callArguments(scripts[1], "quickIrmLoginFailure");
  ASSERT_TRUE(failure) << scripts[1];
  // The page gets a fixed message. The error's own text, "failed", is not passed on.
  EXPECT_EQ((*failure)[0], Value(Value::Array{"霜衡登录异常"}));
  // Both scripts are withheld from the trace, the failure as well, although its message holds no
  // token.
  auto evals = webEvals();
  ASSERT_EQ(evals.size(), 2u);
  EXPECT_EQ(evals[0].rfind("quickIrmLoginSuccess(<", 0), 0u);
  EXPECT_EQ(evals[1].rfind("quickIrmLoginFailure(<", 0), 0u);
}

TEST_F(VMLoginWebViewTest, TlLoginWithoutCredentialsAnswersWhenTheResponseComes) {
  openLoginPage();
  profile(R"({"installedSchemes": ["TolvalinkAuthLogin"]})");
  EXPECT_TRUE(call("tlLogin", withId(1)).empty());
  // With no stored credentials the login is handed to the companion app by opening one URL, and
  // the page hears nothing until the response callback is called.
  ASSERT_EQ(platform::UIApplication::sharedApplication().openedURLs().size(), 1u);
  VMLoginDataManager& store = VMLoginDataManager::shareManager();
  ASSERT_TRUE(store.response());

  // The clock moves between the request and the answer. The record below still carries kNowSeconds
  // and not kNowSeconds + 95, so its time is that of the request.
  platform::WallClock::advance(95);
  secret("tl-access-4417");
  // Four answers give two scripts. Result 1 goes to the success function and -1 to the failure
  // function, while result 0 and a null answer are passed over, even though the first has a
  // message that reads like a success.
  store.response()(object({{"result", 0}, {"msg", "授权成功"}}));
  store.response()(Value());
  store.response()(object(
      {{"result", 1}, {"msg", "授权成功"}, {"uid", "20001"}, {"access_token", "tl-access-4417"}}));
  store.response()(object({{"result", -1}, {"msg", "授权失败"}}));
  const auto& scripts = view_->evaluatedScripts();
  ASSERT_EQ(scripts.size(), 2u);
  auto success = callArguments(scripts[0], "quickTLLoginSuccess");
  ASSERT_TRUE(success) << scripts[0];
  Value info = parsedElement((*success)[0]);
  // The user name is missing from the answer and becomes an empty text, so the page finds all four
  // members.
  EXPECT_EQ(info, object({{"uid", "20001"},
                          {"uname", ""},
                          {"token", "tl-access-4417"},
                          {"time", Value(kNowSeconds)}}));
  auto failure = callArguments(scripts[1], "quickTLLoginFailure");
  ASSERT_TRUE(failure) << scripts[1];
  EXPECT_EQ((*failure)[0], Value(Value::Array{"授权失败"}));
}

TEST_F(VMLoginWebViewTest, TlLoginWithoutTheCompanionFailsAtOnce) {
  openLoginPage();
  // Stands for a login still waiting from before. The new attempt must drop this callback without
  // calling it; a call would fail the test.
  VMLoginDataManager::shareManager().setResponse([](const Value&) { FAIL() << "older login"; });
  auto scripts = call("tlLogin", withId(1));
  ASSERT_EQ(scripts.size(), 1u);
  auto failure = callArguments(scripts[0], "quickTLLoginFailure");
  ASSERT_TRUE(failure) << scripts[0];
  EXPECT_EQ((*failure)[0], Value(Value::Array{"授权失败"}));
  // Nothing was handed off, so no callback may stay behind to catch an answer that belongs to
  // another login.
  EXPECT_FALSE(VMLoginDataManager::shareManager().response());
}

TEST_F(VMLoginWebViewTest, TlLoginWithStoredCredentialsChecksAndRefreshesOnce) {
  const char* ok = R"({"result":1,"msg":"ok"})";
  const char* refreshed =
      R"({"result":1,"uid":"42","access_token":"ACCESS-NEW-63","refresh_token":"REFRESH-78"})";
  const char* refreshedNoUser =
      R"({"result":1,"uid":"","access_token":"ACCESS-NEW-63","refresh_token":"REFRESH-78"})";
  const char* refused = R"({"result":0,"msg":"refresh_token无效"})";
  // One check is made first. Result 1 keeps the stored token; results 0 and 10 lead to one
  // refresh. If that succeeds, the new token goes to the page: ACCESS-OLD-51 is replaced by
  // ACCESS-NEW-63. In the last case the refresh reports success but has an empty uid, so the login
  // fails despite the new token, while the refresh is still logged.
  struct Case {
    const char* check;
    const char* refresh;
    int refreshes;
    bool refreshLogged;
    std::optional<std::string> token;  // success with this token; none: "Token异常"
  } cases[] = {
      {ok, refused, 0, false, "ACCESS-OLD-51"},
      {R"({"result":10})", refreshed, 1, true, "ACCESS-NEW-63"},
      {R"({"result":0})", refreshed, 1, true, "ACCESS-NEW-63"},
      {R"({"result":0})", refused, 1, false, std::nullopt},
      {R"({"result":0})", refreshedNoUser, 1, true, std::nullopt},
  };
  openLoginPage();
  profile(R"({"installedSchemes": ["TolvalinkAuthLogin"]})");
  for (const char* s : {"ACCESS-OLD-51", "ACCESS-NEW-63", "REFRESH-77", "REFRESH-78"}) secret(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.check) + " " + c.refresh);
    // Stored anew for each case, so tokens from an earlier refresh cannot become the starting
    // point of the next one.
    storeTolvaUser();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      checkReply_ = c.check;
      refreshReply_ = c.refresh;
      checks_ = refreshes_ = 0;
    }
    // Log lines add up over the loop, so the case is judged by the difference and not by the
    // total.
    int logged = count("托瓦登录:n:y");
    auto scripts = call("tlLogin", withId(1));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Exactly one check, also after a refresh: the new token is not checked a second time.
      EXPECT_EQ(checks_, 1);
      EXPECT_EQ(refreshes_, c.refreshes);
    }
    EXPECT_EQ(count("托瓦登录:n:y") - logged, c.refreshLogged ? 1 : 0);
    ASSERT_EQ(scripts.size(), 1u);
    if (c.token) {
      auto success = callArguments(scripts[0], "quickTLLoginSuccess");
      ASSERT_TRUE(success) << scripts[0];
      EXPECT_EQ(
          parsedElement((*success)[0]),
          object(
              {{"uid", "42"}, {"uname", ""}, {"token", *c.token}, {"time", Value(kNowSeconds)}}));
    } else {
      auto failure = callArguments(scripts[0], "quickTLLoginFailure");
      ASSERT_TRUE(failure) << scripts[0];
      EXPECT_EQ((*failure)[0], Value(Value::Array{"Token异常"}));
    }
    // The stored application id and key stay; nothing is handed off.
    EXPECT_EQ(TolvaStore::value("tolva_appid"), "vm7");
    EXPECT_EQ(TolvaStore::value("tolva_appkey"), "K-STORED");
    // Stored credentials keep the login within the API, even when it fails and the companion app
    // is installed.
    EXPECT_TRUE(platform::UIApplication::sharedApplication().openedURLs().empty());
  }
}

TEST_F(VMLoginWebViewTest, PagesOfAnotherOriginGetNothing) {
  secret("tok-other-3391");
  Value add = withId(1, object({{"uid", "9"}, {"uname", "Eve"}, {"token", "tok-other-3391"}}));
  // The last two requests are malformed and would raise an alert on the login page. Here the
  // origin is judged before the request is read, so they are refused like the others.
  const std::string requests[] = {
      request("getSDKVersion", withId(1)),
      request("findUser", withId(1)),
      request("getUniqueValue", withId(1)),
      request("addUser", add),
      request("tlLogin", withId(1)),
      "ironmarch://getSDKVersion",
      request("getSDKVersion", object({{"args", "{}"}})),
  };
  auto refusedEverything = [&](const std::string& where) {
    for (const auto& url : requests) {
      int logged = static_cast<int>(logLines().size());
      // Taken but not answered: returning true cancels the navigation, so a foreign page cannot
      // even load the address.
      EXPECT_TRUE(view_->handleRequest(platform::NSURLRequest::requestWithURL(url)))
          << where << " " << url;
      auto lines = logLines();
      // Exactly one new line, the refusal. A second line would mean that the method had begun its
      // work, as the methods log when they run.
      ASSERT_EQ(lines.size(), static_cast<size_t>(logged + 1)) << where << " " << url;
      EXPECT_EQ(lines.back(), "忽略非登录页面发出的请求");
    }
    EXPECT_TRUE(view_->evaluatedScripts().empty()) << where;
    EXPECT_TRUE(platform::UIAlertView::shownAlerts().empty()) << where;
    EXPECT_TRUE(VMLoginDataManager::shareManager().datasource().empty()) << where;
    EXPECT_FALSE(VMLoginDataManager::shareManager().response()) << where;
    EXPECT_TRUE(platform::UIApplication::sharedApplication().openedURLs().empty()) << where;
  };
  // Before the first load there is no current page to compare with, and that counts as foreign.
  refusedEverything("before any page");
  open(other_.url("/sdk2/index.html"));  // same host and path, another port
  refusedEverything("another origin");

  // Any page of the login page's origin counts, and one that failed to load changes nothing.
  open(login_.url("/sdk2/help.html"));
  EXPECT_EQ(replyTo("getSDKVersion", withId(1)).result, Value(Value::Array{"2.0"}));
  // A failed load raises the counter too, so the wait below ends with the failure. The help page
  // is still the current page, and its requests are answered as before.
  int before = router_->loads;
  other_.stop();
  view_->loadRequest(platform::NSURLRequest::requestWithURL(other_.url("/sdk2/index.html")));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return router_->loads > before; }, 60));
  EXPECT_EQ(replyTo("getSDKVersion", withId(2)).result, Value(Value::Array{"2.0"}));
}

// A bridge request reached through another site's redirect is that site's, though the login
// page is still the current page while the redirect is decided.
TEST_F(VMLoginWebViewTest, ARequestByWayOfAnotherSitesRedirectGetsNothing) {
  openLoginPage();
  int before = router_->loads;
  std::string bridge = request("getUniqueValue", withId(1));
  // The bridge address already holds escapes, so it is encoded again to travel as a query value;
  // the server decodes one layer and redirects to the address itself.
  view_->navigateFromPage(other_.url("/bounce?to=" + VMLoginURLEncode::URLEncodedString(bridge)));
  // The redirect is cancelled, and the wait ends when the view reports the load as over, finished
  // or failed.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return router_->loads > before; }, 60));
  EXPECT_TRUE(view_->evaluatedScripts().empty());
  EXPECT_EQ(logLines().back(), "忽略非登录页面发出的请求");
  EXPECT_EQ(view_->currentPageURL(), login_.url("/sdk2/index.html"));
  // The login page's own request is answered.
  EXPECT_EQ(call(bridge).size(), 1u);
}

TEST_F(VMLoginWebViewTest, CallbackIdsAndValuesReachTheScriptAsLiterals) {
  // Numbers and texts keep the page's own spelling. Other values become a text of their JSON:
  // {"a":1} turns into "{\"a\":1}". A number too large for a double is quoted as well. Text that
  // is not one valid JSON value becomes null, so 7);alert(1 cannot end the call and add code of
  // its own.
  struct Case {
    std::string id;  // its JSON text in the request
    std::string literal;
  } cases[] = {
      {"7", "7"},
      {"-12", "-12"},
      {"2.5", "2.5"},
      {"\"7\"", "\"7\""},
      {"\"cb\"", "\"cb\""},
      {R"("a\");alert(1);//")", R"("a\");alert(1);//")"},
      {"\"x\xE2\x80\xA8y\xE2\x80\xA9z\"", R"("x\u2028y\u2029z")"},
      {R"("\ud800")", R"("\ud800")"},
      {"true", R"("true")"},
      {"null", R"("null")"},
      {R"({"a":1})", R"("{\"a\":1}")"},
      {"1e400", R"("1e400")"},
      {"[-1e400]", R"("[-1e400]")"},
      // Never from the request reader, which checks its texts.
      {"", "null"},
      {"\"a", "null"},
      {"\"\xFF\"", "null"},
      {"7);alert(1", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(bridgeCallbackIdLiteral(c.id), c.literal) << c.id;

  openLoginPage();
  // The text is split after \xA8 because a hex escape takes in all hex digits that follow, and the
  // "B" would be read as one of them.
  const std::string tricky =
      "A\xE2\x80\xA8"
      "B\xE2\x80\xA9</script><script>x()</script>";
  Value id("cb-\xE2\x80\xA8</script>");
  replyTo("addUser", withId(1, object({{"uid", "1"}, {"uname", tricky}, {"token", "t"}})));
  auto scripts = call("findUser", withId(id));
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(scripts[0].find("\xE2\x80\xA9"), std::string::npos);
  EXPECT_EQ(scripts[0].rfind("NativeBridge.resultForCallback(\"cb-\\u2028</script>\",", 0), 0u);
  // Reading the script back must restore the original characters: escaping changes the spelling of
  // a value, not its content.
  auto reply = readReply(scripts[0]);
  ASSERT_TRUE(reply) << scripts[0];
  EXPECT_EQ(reply->callbackId, id);
  Value list = parsedElement(reply->result);
  ASSERT_TRUE(list.array() && list.array()->size() == 1u);
  EXPECT_EQ((*list.array())[0].stringFor("uname"), tricky);

  // The page functions' texts are escaped the same way.
  view_->TLloginFailError("[\"\xE2\x80\xA9\"]");
  // The function is given finished JSON text. Its structure stays as it is; the raw separator
  // inside it is replaced by its escape.
  EXPECT_EQ(view_->evaluatedScripts().back(), "quickTLLoginFailure([\"\\u2029\"])");
}

TEST_F(VMLoginWebViewTest, RequestReaderTakesArgumentsOnlyFromAnObjectText) {
  // Arguments count only if "args" is a text that holds a JSON object, and a uid only if it is
  // itself a text. When "args" is repeated the last one wins, here the empty object. A lone
  // surrogate is read as U+FFFD, and the oversized number beside it does not spoil the request.
  struct Case {
    std::string fragmentJson;
    std::optional<std::string> uid;
  } cases[] = {
      {R"({"callbackId":1,"args":"{\"uid\":\"5\"}"})", "5"},
      {R"({"callbackId":1,"args":"{\"uid\":5}"})", std::nullopt},
      {R"({"callbackId":1,"args":"[\"5\"]"})", std::nullopt},
      {R"({"callbackId":1,"args":"not json"})", std::nullopt},
      {R"({"callbackId":1,"args":{"uid":"5"}})", std::nullopt},
      {R"({"callbackId":1})", std::nullopt},
      {"{\"callbackId\":1,\"args\":\"{\\\"uid\\\":\\\"5\\\"}\\u0000\"}", std::nullopt},
      {R"({"callbackId":1,"args":"{\"uid\":\"5\"}","args":"{}"})", std::nullopt},
      {R"({"callbackId":1,"args":"{\"uid\":\"\\ud800\"}","x":1e400})", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // The reader is tested by itself, without a view, so no page origin is judged here.
    auto r = VMLoginBridgeRequest::read("ironmarch://addUser#" +
                                        VMLoginURLEncode::URLEncodedString(c.fragmentJson));
    // Unusable arguments do not make a request unusable. It is ready once it has a callback id,
    // and the method then finds the argument missing.
    ASSERT_EQ(r.status, VMLoginBridgeRequest::Status::Ready) << c.fragmentJson;
    EXPECT_EQ(r.method, "addUser");
    EXPECT_EQ(r.arg("uid"), c.uid) << c.fragmentJson;
  }
  auto nullId = VMLoginBridgeRequest::read("ironmarch://x#%7B%22callbackId%22%3Anull%7D");
  EXPECT_EQ(nullId.status, VMLoginBridgeRequest::Status::Ready);
  EXPECT_EQ(nullId.method, "x");
  // A null id is present, unlike a missing one, and is kept as its JSON text.
  // bridgeCallbackIdLiteral later writes it as the text "null".
  EXPECT_EQ(nullId.callbackId, "null");
}

// Whatever the page's callback id holds, its reply comes, carrying the id back as the page wrote
// it in a script that is UTF-8 and whose arguments are JSON.
TEST_F(VMLoginWebViewTest, EveryCallbackIdGetsItsReplyWrittenSafely) {
  openLoginPage();
  // The literal is what must stand in the script, and the last field what a JSON reader makes of
  // it. The two can differ: -2.5e3 keeps its spelling and reads as -2500, and 1e400 is sent as a
  // text because no double can hold it.
  struct Case {
    const char* name;
    std::string fragmentJson;
    std::string literal;
    Value read;  // the id as a JSON reader takes the literal
  } cases[] = {
      {"lone high surrogate", R"({"callbackId":"\ud800"})", R"("\ud800")", Value("\xEF\xBF\xBD")},
      {"lone low surrogate", R"({"callbackId":"\udc00x"})", R"("\udc00x")", Value("\xEF\xBF\xBDx")},
      {"surrogate pair", R"({"callbackId":"\ud83d\ude00"})", R"("\ud83d\ude00")",
       Value("\xF0\x9F\x98\x80")},
      {"number beyond a double", R"({"callbackId":1e400})", R"("1e400")", Value("1e400")},
      {"text", R"({"callbackId" : "cb-1"})", R"("cb-1")", Value("cb-1")},
      {"number", R"({"callbackId":12})", "12", Value(12)},
      {"repeated name: the last", R"({"callbackId":1,"callbackId":-2.5e3})", "-2.5e3",
       Value(-2500.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scripts =
        call("ironmarch://getSDKVersion#" + VMLoginURLEncode::URLEncodedString(c.fragmentJson));
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(platform::isValidUTF8(scripts[0]));
    EXPECT_EQ(scripts[0].rfind("NativeBridge.resultForCallback(" + c.literal + ",", 0), 0u)
        << scripts[0];
    auto reply = readReply(scripts[0]);
    ASSERT_TRUE(reply) << scripts[0];
    EXPECT_EQ(reply->callbackId, c.read);
    EXPECT_EQ(reply->result, Value(Value::Array{"2.0"}));
  }
  EXPECT_TRUE(platform::UIAlertView::shownAlerts().empty());
}

TEST_F(VMLoginWebViewTest, LoginAddressesDefaultToHttpsOnTwoHosts) {
  // SetUp pointed the login page at the local server, so the settings are emptied first to bring
  // out the defaults.
  platform::Settings::shared().clear();
  auto page = platform::NSURL::URLWithString(loginPageURL());
  auto result = platform::NSURL::URLWithString(loginResultURL());
  ASSERT_TRUE(page && result);
  EXPECT_EQ(page->scheme(), "https");
  EXPECT_EQ(page->path(), "/sdk2/index.html");
  EXPECT_FALSE(page->query());
  EXPECT_EQ(result->scheme(), "https");
  EXPECT_EQ(result->path(), "/oauth/loginSDK.aspx");
  EXPECT_NE(page->host(), result->host());
  EXPECT_FALSE(loginProbeHost().empty());
  platform::Settings::shared().set("login.pageURL", "http://127.0.0.1:9/sdk2/index.html");
  // The setting takes effect although the default was already returned once above, so the address
  // is looked up at each call and not kept from the first.
  EXPECT_EQ(loginPageURL(), "http://127.0.0.1:9/sdk2/index.html");
}

}  // namespace
