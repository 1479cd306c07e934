// The web login session on the real browser: the platform simulator's login page runs its own
// script against the page bridge and signs in; replies reach a page of our own intact, whatever
// the callback id and the values hold, and run nothing of theirs; a page of another origin in the
// login web view gets no reply and moves the session to nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/DeviceFixture.h"
#include "account/VMLogin.h"
#include "account/VMLoginDataManager.h"
#include "platform/Json.h"
#include "platform/UIAlertView.h"
#include "platform/UIKit.h"
#include "sim/Simulator.h"
#include "support/LocalHttpServer.h"
#include "support/TraceCapture.h"

namespace {

using platform::Value;

// The bridge's page side, recording every reply as it arrived: ask(method, id, args).
const char kRecorder[] = R"(<script>
var got = [];
var NativeBridge = { resultForCallback: function (id, r) { got.push({id: id, r: r}); } };
function ask(method, id, args) {
  var req = {callbackId: id};
  if (args !== undefined) req.args = JSON.stringify(args);
  window.location.href = 'ironmarch://' + method + '#' + encodeURIComponent(JSON.stringify(req));
}
</script>)";

std::string page(const std::string& title, const std::string& body = "") {
  return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
         "</title>" + kRecorder + "</head><body>" + body + "</body></html>";
}

// A script text literal of `text`, as JSON writes it.
std::string literal(const std::string& text) {
  return platform::writeJson(Value(text));
}

class VMLoginBrowserTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    realClockAndFreshScreen();
    profile(R"({"network": {"status": "wifi"}})");
    auto& settings = platform::Settings::shared();
    settings.set("webview.engine", "chromium");
    settings.set("login.probeHost", "probe.example");
    window_ = showGameWindow();
    VMLogin::login().reset();
    VMLoginDataManager& store = store_();
    store.setDatasource({});
    store.deleteAllUser();
    store.setMaxCount(3);
    traces_.emplace();
  }
  void TearDown() override {
    traces_.reset();
    VMLogin::login().reset();
    if (sim_) sim_->stop();
    pages_.stop();
    other_.stop();
    platform::UIAlertView::reset();
    platform::UIApplication::sharedApplication().reset();
    DeviceTest::TearDown();
  }

  static VMLoginDataManager& store_() { return VMLoginDataManager::shareManager(); }

  void startSimulator(sim::Options options) {
    sim_ = std::make_unique<sim::Simulator>(std::move(options));
    ASSERT_TRUE(sim_->start()) << sim_->error();
    for (const auto& [key, value] : sim_->settings()) platform::Settings::shared().set(key, value);
  }

  // Opens the login page; success() counts the results.
  void open() {
    VMLogin::loadLoginViewWithSucess(
        [this](std::shared_ptr<VMLoginResult> r) { results_.push_back(std::move(r)); },
        [this](const platform::NSError&) { ++failures_; });
    ASSERT_TRUE(VMLogin::login().vmWebView());
    ASSERT_STREQ(VMLogin::login().vmWebView()->engineName(), "chromium");
  }
  bool runUntil(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(done, 60);
  }
  // Waits until the login web view shows `url` and has finished loading it.
  void waitForPage(const std::string& url) {
    auto web = VMLogin::login().vmWebView();
    ASSERT_TRUE(web);
    ASSERT_TRUE(runUntil([&] { return web->currentPageURL() == url && !web->isLoading(); }))
        << "at " << web->currentPageURL().value_or("(none)");
  }
  std::string eval(const std::string& script) {
    return VMLogin::login().vmWebView()->stringByEvaluatingJavaScriptFromString(script);
  }
  // What the page recorded, as JSON.
  Value recorded() { return platform::parseJson(eval("JSON.stringify(got)")).value_or(Value()); }
  size_t recordedCount() { return recorded().array() ? recorded().array()->size() : 0; }

  std::vector<std::string> traceLines() {
    return traces_ ? traces_->lines() : std::vector<std::string>{};
  }
  size_t repliesEvaluated() {
    size_t n = 0;
    for (const auto& t : traceLines())
      n += t.rfind("web-eval NativeBridge.resultForCallback(", 0) == 0;
    return n;
  }
  int logged(const std::string& line) {
    int n = 0;
    for (const auto& l : logLines()) n += l.find(line) != std::string::npos;
    return n;
  }

  std::unique_ptr<sim::Simulator> sim_;
  testsupport::LocalHttpServer pages_, other_;
  std::shared_ptr<platform::UIWindow> window_;
  std::vector<std::shared_ptr<VMLoginResult>> results_;
  int failures_ = 0;
  // From SetUp to TearDown only.
  std::optional<testsupport::TraceCapture> traces_;
};

// The element of a one-element reply array the page reported, as the page holds it.
Value element(const sim::PageReport& report) {
  auto v = platform::parseJson(report.valueJson);
  if (!v || !v->array() || v->array()->size() != 1) return Value("(not one element)");
  return (*v->array())[0];
}
// The element of the reply a page recorded ({id, r}).
Value replyElement(const Value& entry) {
  const Value* r = entry.find("r");
  if (!r || !r->array() || r->array()->size() != 1) return Value("(not one element)");
  return (*r->array())[0];
}
Value parsedText(const Value& v) {
  if (!v.string()) return Value("(not a text)");
  return platform::parseJson(*v.string()).value_or(Value("(not JSON)"));
}

TEST_F(VMLoginBrowserTest, TheSimulatorsLoginPageAsksTheBridgeAndSignsIn) {
  sim::Options options;
  options.autoplay = {"signin"};
  startSimulator(options);
  store_().configSDkWithAppid(1297042507, true, false, true, "main", "seco", "REG-1");
  store_().addUserWithUid("7", "Ann", "TOK-7");
  Value config = store_().getSDKConfig();
  int64_t annTime = store_().findUser()[0]->time;
  std::optional<std::string> uuid = store_().getUUID();
  ASSERT_TRUE(uuid);

  open();
  ASSERT_TRUE(runUntil([&] { return !results_.empty(); }));
  EXPECT_EQ(failures_, 0);

  // Each reply reached the page as the native side meant it: one-element arrays of a text (the
  // configuration and the accounts as JSON texts) or a boolean.
  auto reports = sim_->pageReports(sim::Site::LoginPage);
  ASSERT_EQ(reports.size(), 4u);
  std::vector<std::string> methods;
  for (const auto& r : reports) {
    methods.push_back(r.method);
    EXPECT_EQ(r.type, "object") << r.method;
  }
  EXPECT_EQ(methods,
            (std::vector<std::string>{"getLoginConfig", "getUniqueValue", "findUser", "addUser"}));
  EXPECT_EQ(parsedText(element(reports[0])), config);
  EXPECT_EQ(element(reports[1]), Value(*uuid));
  Value accounts = parsedText(element(reports[2]));
  ASSERT_TRUE(accounts.array()) << reports[2].valueJson;
  ASSERT_EQ(accounts.array()->size(), 1u);
  const Value& ann = (*accounts.array())[0];
  EXPECT_EQ(ann.stringFor("uid"), "7");
  EXPECT_EQ(ann.stringFor("uname"), "Ann");
  EXPECT_EQ(ann.stringFor("token"), "TOK-7");
  ASSERT_TRUE(ann.find("time") && ann.find("time")->isNumber());
  EXPECT_EQ(ann.find("time")->asInteger(), annTime);
  EXPECT_EQ(element(reports[3]), Value(true));

  // The sign-in saved the page's account and ended at the login result URL with its result.
  auto saved = store_().findUser();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0]->uid, "10001");
  EXPECT_EQ(saved[0]->uname, "player");
  EXPECT_EQ(saved[0]->token, "sim-login-token");
  EXPECT_EQ(sim_->requests(sim::Site::LoginPage, "/sdk2/signin").size(), 1u);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0]->type(), "LoginType_Common");
  EXPECT_EQ(results_[0]->uid(), "10001");
  EXPECT_EQ(results_[0]->uname(), "player");
  EXPECT_EQ(results_[0]->token(), "sim-login-token");
  EXPECT_EQ(VMLogin::login().vmWebView(), nullptr);  // a result closes the page
}

TEST_F(VMLoginBrowserTest, RepliesReachThePageIntactAndRunNothingOfTheirs) {
  pages_.server().Get("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(page("login"), "text/html; charset=utf-8");
  });
  ASSERT_GT(pages_.start(), 0);
  platform::Settings::shared().set("login.pageURL", pages_.url("/login"));
  platform::Settings::shared().set("login.resultURL", pages_.url("/result"));
  // Values that end a script block or a line, or close a literal, wherever they stand.
  const std::string hostile =
      "a\xE2\x80\xA8"
      "b\xE2\x80\xA9"
      "c</script><script>window.pwned=1</script>"
      "\"'\\\n\xE7\x8E\xA9');window.pwned=1;('";
  store_().configSDkWithAppid(7, false, true, false, hostile, "</script>", std::nullopt);

  open();
  waitForPage(pages_.url("/login"));

  struct Case {
    const char* name;
    std::string id;  // script literal of the callback id
    Value expectedId;
    std::string method;
    std::string args;     // script literal of the arguments, or empty
    std::string request;  // the request JSON when written by hand, or empty
  };
  const std::string textId =
      "cb-1\"</script><script>window.pwned=1</script>\xE2\x80\xA8\xE2\x80\xA9";
  const std::vector<Case> cases = {
      {"addUser, text id", literal(textId), Value(textId), "addUser",
       "{uid: '9', uname: " + literal(hostile) + ", token: " + literal(hostile) + "}", ""},
      {"findUser, id of the hostile text", literal(hostile), Value(hostile), "findUser", "", ""},
      {"getLoginConfig, number id", "12", Value(int64_t{12}), "getLoginConfig", "", ""},
      // JSON.stringify writes the lone surrogate as an escape; our reader of the recording
      // reads that as U+FFFD, the page below compares the very value.
      {"getSDKVersion, lone surrogate id", "'\\ud800'", Value("\xEF\xBF\xBD"), "getSDKVersion", "",
       ""},
      {"getSDKVersion, id beyond a double", "", Value("1e400"), "getSDKVersion", "",
       R"({"callbackId":1e400})"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (c.request.empty()) {
      eval("ask('" + c.method + "', " + c.id + (c.args.empty() ? "" : ", " + c.args) + ")");
    } else {
      eval("window.location.href = 'ironmarch://" + c.method + "#' + encodeURIComponent(" +
           literal(c.request) + ")");
    }
    ASSERT_TRUE(runUntil([&] { return recordedCount() > i; }));
  }
  EXPECT_EQ(eval("String(got[3].id === '\\ud800')"), "true");
  Value got = recorded();
  ASSERT_TRUE(got.array());
  ASSERT_EQ(got.array()->size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Value& entry = (*got.array())[i];
    ASSERT_TRUE(entry.find("id"));
    EXPECT_EQ(*entry.find("id"), cases[i].expectedId);
  }
  EXPECT_EQ(*(*got.array())[0].find("r"), Value(Value::Array{Value(true)}));
  Value accounts = parsedText(replyElement((*got.array())[1]));
  ASSERT_TRUE(accounts.array());
  ASSERT_EQ(accounts.array()->size(), 1u);
  EXPECT_EQ((*accounts.array())[0].stringFor("uid"), "9");
  EXPECT_EQ((*accounts.array())[0].stringFor("uname"), hostile);
  EXPECT_EQ((*accounts.array())[0].stringFor("token"), hostile);
  Value config = parsedText(replyElement((*got.array())[2]));
  EXPECT_EQ(config.stringFor("mainChannel"), hostile);
  EXPECT_EQ(config.stringFor("secoChannel"), "</script>");
  // The page's own document and script are as they were: nothing injected ran.
  EXPECT_EQ(eval("typeof window.pwned"), "undefined");
  EXPECT_EQ(eval("document.scripts.length + ' ' + document.title"), "1 login");
}

TEST_F(VMLoginBrowserTest, APageOfAnotherOriginGetsNothing) {
  ASSERT_GT(other_.start(), 0);
  const std::string foreign = other_.url("/foreign");
  other_.server().Get("/foreign", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(page("foreign"), "text/html; charset=utf-8");
  });
  pages_.server().Get("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(page("login", "<a id=away href=\"/away\">away</a>"), "text/html");
  });
  // The login origin sends the view on to the other one.
  pages_.server().Get("/away", [foreign](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(foreign);
  });
  pages_.server().Get("/result", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(page("result"), "text/html");
  });
  ASSERT_GT(pages_.start(), 0);
  platform::Settings::shared().set("login.pageURL", pages_.url("/login"));
  platform::Settings::shared().set("login.resultURL", pages_.url("/result"));
  store_().addUserWithUid("7", "Ann", "TOK-7");

  open();
  waitForPage(pages_.url("/login"));
  // The login page itself is answered.
  eval("ask('getUniqueValue', 1)");
  ASSERT_TRUE(runUntil([&] { return recordedCount() == 1; }));
  size_t replies = repliesEvaluated();
  ASSERT_EQ(replies, 1u);

  eval("document.getElementById('away').click()");
  waitForPage(foreign);
  ASSERT_EQ(eval("document.title"), "foreign");
  int ignored = 0;
  for (const char* method :
       {"getUniqueValue", "findUser", "getLoginConfig", "deleteAllUser", "closeWebView"}) {
    SCOPED_TRACE(method);
    eval(std::string("ask('") + method + "', 2)");
    ++ignored;
    ASSERT_TRUE(runUntil([&] { return logged("忽略非登录页面发出的请求") == ignored; }));
  }
  EXPECT_EQ(repliesEvaluated(), replies);
  EXPECT_EQ(eval("JSON.stringify(got)"), "[]");
  // The session did not act: the accounts stay and the page stays open.
  EXPECT_EQ(store_().findUser().size(), 1u);
  auto web = VMLogin::login().vmWebView();
  ASSERT_TRUE(web);
  EXPECT_NE(web->superview(), nullptr);
  EXPECT_EQ(web->currentPageURL(), foreign);
  EXPECT_TRUE(results_.empty());

  // Its script sending the view to the login result address signs nothing in: the view just
  // goes there, and the log names the page's origin alone.
  forbidInLogs("ATTACKER");
  const std::string attack =
      pages_.url("/result") + "?mod=callbackLogin&token=ATTACKER&uid=666&username=M";
  eval("window.location.href = " + literal(attack));
  waitForPage(attack);
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(VMLogin::login().hasSuccessInfo());
  EXPECT_EQ(VMLogin::login().vmWebView(), web);
  EXPECT_EQ(logged("login result from a page of another origin ignored: http://127.0.0.1:" +
                   std::to_string(other_.port())),
            1);
}

}  // namespace
