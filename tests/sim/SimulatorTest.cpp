// The simulator as a whole: the login page and the login result address, what it records, the
// fault switches' names, https with a certificate made here, and the gameshell-sim program.
#include <fcntl.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "SimFixture.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using sim::Site;

namespace {

// Checks the simulator from two sides: inside the test process through its C++ interface, and as
// the separate gameshell-sim program through its options, pipes, files and exit status. The
// in-process tests send a request and then read what was recorded, or switch a fault and watch the
// status change. HttpsTest makes a certificate for each test and starts its own simulators with
// it. SimProcess owns the child program; readSites has to take the start-up lines first, because
// command replies come through the same pipe.
class LoginPagesTest : public simtest::SimTest {};

TEST_F(LoginPagesTest, PageAndResultAddressLiveOnTwoOrigins) {
  EXPECT_NE(sim_->baseURL(Site::LoginPage), sim_->baseURL(Site::Login));
  auto page = get(Site::LoginPage, "/sdk2/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // These names are the page's contract with the app: the bridge it calls, the scheme it uses and
  // the callbacks it expects.
  for (const char* part : {"NativeBridge", "resultForCallback", "'ironmarch://'",
                           "quickIrmLoginSuccess", "quickTLLoginFailure"})
    EXPECT_NE(page->body.find(part), std::string::npos) << part;
  EXPECT_NE(page->body.find(sim_->url(Site::Login, "/oauth/loginSDK.aspx?mod=callbackLogin")),
            std::string::npos);

  auto result = get(Site::Login, "/oauth/loginSDK.aspx?mod=callbackLogin&token=T&uid=7&username=P");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  auto r = sim_->waitForRequest(Site::Login, "/oauth/loginSDK.aspx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->query, "mod=callbackLogin&token=T&uid=7&username=P");
  EXPECT_EQ(r->param("username"), "P");
}

TEST_F(LoginPagesTest, LoginHostCanDifferByName) {
  sim::Options o;
  o.loginHost = "localhost";
  startSim(o);
  ASSERT_EQ(sim_->baseURL(Site::Login).rfind("http://localhost:", 0), 0u);
  EXPECT_EQ(sim_->baseURL(Site::LoginPage).rfind("http://127.0.0.1:", 0), 0u);
  auto page = get(Site::LoginPage, "/sdk2/index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find(sim_->url(Site::Login, "/oauth/loginSDK.aspx")), std::string::npos);
  auto result = get(Site::Login, "/oauth/loginSDK.aspx");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
}

TEST_F(LoginPagesTest, SignInRedirectsToTheLoginResultURL) {
  auto c = client(Site::LoginPage);
  // The redirect itself is under test, so the client must hand back the 302 and not the page
  // behind it.
  c->set_follow_location(false);
  for (const char* mod : {"callbackLogin", "callbackGuest", "callbackTl"}) {
    auto res = c->Get((std::string("/sdk2/signin?mod=") + mod).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), sim_->loginResultURL(mod));
  }
  // Spells out one address in full, because the loop above compares the redirect with the same
  // function's own result.
  EXPECT_EQ(sim_->loginResultURL("callbackGuest"),
            sim_->url(Site::Login, "/oauth/loginSDK.aspx") +
                "?mod=callbackGuest&token=sim-login-token&uid=10001&username=player");
}

class RecordTest : public simtest::SimTest {};

TEST_F(RecordTest, EveryRequestIsRecordedUnknownPathsToo) {
  auto c = client(Site::Recharge);
  httplib::Headers headers = {{"X-Probe", "1"}};
  ASSERT_TRUE(c->Post("/pay/help.aspx?x=%20y", headers, "b=1", "text/plain"));
  auto missing = get(Site::Tolva, "/nowhere?q=1");
  // A 404 is still an answer, so the result is set; it would be empty only if the exchange had
  // failed.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  auto all = sim_->requests();
  // The two requests went to different sites, yet share one list in the order in which they were
  // sent.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].site, Site::Recharge);
  EXPECT_EQ(all[0].method, "POST");
  EXPECT_EQ(all[0].path, "/pay/help.aspx");
  EXPECT_EQ(all[0].query, "x=%20y");
  // param() decodes the value, while query above keeps "%20" as it was sent.
  EXPECT_EQ(all[0].param("x"), " y");
  // Sent as "X-Probe" and found as "x-probe": header names are looked up without regard to case.
  EXPECT_EQ(all[0].header("x-probe"), "1");
  EXPECT_EQ(all[0].body, "b=1");
  EXPECT_EQ(all[0].param("b"), "");  // not a form body
  EXPECT_EQ(all[1].site, Site::Tolva);
  EXPECT_EQ(all[1].path, "/nowhere");
  sim_->clearRequests();
  EXPECT_TRUE(sim_->requests().empty());
}

TEST_F(RecordTest, WaitForRequestSeesOneFromAnotherThread) {
  auto later =
      std::async(std::launch::async, [this] { return get(Site::Payment, "/sdk/index.aspx"); });
  // The request may arrive before or after this call begins, and both orders must give the record.
  auto r = sim_->waitForRequest(Site::Payment, "/sdk/index.aspx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, "GET");
  EXPECT_TRUE(later.get());
  // A short limit, since this wait is meant to run out; it then returns an empty result.
  EXPECT_FALSE(sim_->waitForRequest(Site::Payment, "/never", std::chrono::milliseconds(50)));

  auto more = std::async(std::launch::async, [this] {
    // The requests go out one after another, which is why the third record must carry n=2.
    for (int i = 0; i < 3; ++i) get(Site::Recharge, "/pay/help.aspx?n=" + std::to_string(i));
  });
  auto three = sim_->waitForRequests(Site::Recharge, "/pay/help.aspx", 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].param("n"), "2");
  more.get();
  // When the limit passes, the records found so far are returned: three, though four were asked
  // for.
  EXPECT_EQ(
      sim_->waitForRequests(Site::Recharge, "/pay/help.aspx", 4, std::chrono::milliseconds(50))
          .size(),
      3u);
}

TEST_F(RecordTest, RecordFileHoldsOneJsonLinePerRequest) {
  testsupport::TempDir dir;
  sim::Options o;
  o.recordFile = dir / "requests.jsonl";
  startSim(o);
  ASSERT_TRUE(post(Site::Login, "/oauth/OAuthToken.asmx/TelUserLogin", "appId=1&sing=x"));
  ASSERT_TRUE(
      post(Site::AlipayCallback, "/sdk/alipay_callback.aspx", "\xff\xfe bad", "text/plain"));
  // The simulator is still running, so this relies on each line having reached the file by the
  // time its request was answered.
  std::ifstream in(o.recordFile);
  std::string line;
  std::vector<rapidjson::Document> docs;
  while (std::getline(in, line)) {
    // rapidjson documents cannot be copied, so each one is built in place and then filled.
    docs.emplace_back();
    docs.back().Parse(line.c_str());
    ASSERT_TRUE(docs.back().IsObject()) << line;
  }
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_STREQ(docs[0]["site"].GetString(), "login");
  EXPECT_STREQ(docs[0]["method"].GetString(), "POST");
  EXPECT_STREQ(docs[0]["path"].GetString(), "/oauth/OAuthToken.asmx/TelUserLogin");
  EXPECT_STREQ(docs[0]["body"].GetString(), "appId=1&sing=x");
  EXPECT_TRUE(docs[0]["headers"].HasMember("Content-Type"));
  // Bytes 0xFF and 0xFE cannot occur in UTF-8. Each is replaced by U+FFFD, three bytes in UTF-8,
  // which keeps the line valid JSON text.
  EXPECT_STREQ(docs[1]["body"].GetString(), "\xEF\xBF\xBD\xEF\xBF\xBD bad");
}

TEST(FaultSwitchTest, NamesAreCheckedAndSwitchesToggleWhileRunning) {
  sim::Simulator s;
  std::set<std::string> names;
  for (auto& f : sim::Simulator::faults()) {
    // insert() reports false for a name already in the set, so this catches two faults with the
    // same name.
    EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
    EXPECT_FALSE(f.help.empty());
  }
  // Names are checked even before start().
  EXPECT_FALSE(s.setFault("no-such-fault"));
  EXPECT_FALSE(s.fault("no-such-fault"));
  ASSERT_TRUE(s.start()) << s.error();
  httplib::Client c(s.baseURL(Site::Payment));
  auto status = [&] {
    auto r = c.Post("/sdk/paysdk_callback.aspx", "", "text/plain");
    // No answer gives -1, which cannot be mistaken for an HTTP status.
    return r ? r->status : -1;
  };
  EXPECT_EQ(status(), 200);
  EXPECT_TRUE(s.setFault("payment-400"));
  EXPECT_EQ(status(), 400);
  // Switches off this one fault; clearFaults below switches off all of them.
  EXPECT_TRUE(s.setFault("payment-400", false));
  EXPECT_EQ(status(), 200);
  s.setFault("payment-400");
  s.clearFaults();
  EXPECT_EQ(status(), 200);
}

TEST(SimulatorSettingsTest, SettingsPointAtTheSites) {
  sim::Simulator s;
  ASSERT_TRUE(s.start()) << s.error();
  std::map<std::string, std::string> m;
  for (auto& [k, v] : s.settings()) m[k] = v;
  EXPECT_EQ(m["login.pageURL"], s.url(Site::LoginPage, "/sdk2/index.html"));
  EXPECT_EQ(m["login.resultURL"], s.url(Site::Login, "/oauth/loginSDK.aspx"));
  EXPECT_EQ(m["login.quickLoginURL"], s.url(Site::Login, "/oauth/OAuthToken.asmx/TelUserLogin"));
  EXPECT_EQ(m["login.quickLoginAppKey"].size(), 29u);
  EXPECT_EQ(m["tolva.apiBase"], s.baseURL(Site::Tolva) + "/");
  EXPECT_EQ(m["payment.configURL"], s.url(Site::Payment, "/sdk/paysdk_callback.aspx"));
  EXPECT_EQ(m["payment.sandboxConfigURL"],
            s.url(Site::PaymentSandbox, "/sdk/paysdk_callback.aspx"));
  EXPECT_EQ(m["payment.markerHost"], "127.0.0.1");
  auto args = s.setArguments();
  // There are two arguments for each setting. A key listed twice would shrink the map and break
  // this equality.
  ASSERT_EQ(args.size(), 2 * m.size());
  EXPECT_EQ(args[0], "--set");
  EXPECT_EQ(args[1], "login.pageURL=" + m["login.pageURL"]);
  std::set<std::string> bases;
  for (Site site : sim::kAllSites) bases.insert(s.baseURL(site));
  // The set drops duplicates, so equal sizes mean that every site has an address of its own.
  EXPECT_EQ(bases.size(), std::size(sim::kAllSites));
}

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The certificate files are made in dir_, which lives as long as the fixture, so their paths
    // stay valid for the whole test.
    cert_ = testsupport::makeTestCertificate(dir_.path());
    ASSERT_TRUE(cert_.ok);
  }
  testsupport::TempDir dir_;
  testsupport::TestCertificate cert_;
};

TEST_F(HttpsTest, EverySiteSpeaksTlsWithTheCertificate) {
  sim::Options o;
  o.certFile = cert_.cert;
  o.keyFile = cert_.key;
  sim::Simulator s(o);
  ASSERT_TRUE(s.start()) << s.error();
  for (Site site : sim::kAllSites) {
    SCOPED_TRACE(std::string(sim::siteName(site)));
    std::string base = s.baseURL(site);
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u);
    httplib::Client trusted(base);
    // The test certificate serves as its own authority, so the client accepts it without touching
    // the system's store.
    trusted.set_ca_cert_path(cert_.cert.c_str());
    trusted.enable_server_certificate_verification(true);
    // Not every site has this path. Any HTTP answer, even a 404, shows that the TLS handshake
    // worked.
    auto res = trusted.Get("/sdk/index.aspx");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    // Without the test CA the certificate is refused.
    httplib::Client untrusted(base);
    untrusted.enable_server_certificate_verification(true);
    auto refused = untrusted.Get("/sdk/index.aspx");
    EXPECT_FALSE(refused);
    // The kind of error matters: a refused connection would also fail, but would say nothing about
    // the certificate.
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
  }
  httplib::Client c(s.baseURL(Site::Payment));
  c.set_ca_cert_path(cert_.cert.c_str());
  auto config = c.Post("/sdk/paysdk_callback.aspx", "", "text/plain");
  ASSERT_TRUE(config);
  // The addresses inside the configuration must change to https too, or the client would leave TLS
  // at its next step.
  EXPECT_NE(config->body.find("\"actionurl\":\"https://127.0.0.1:"), std::string::npos);
}

TEST_F(HttpsTest, BadCertificateIsReported) {
  sim::Options o;
  o.certFile = dir_ / "missing.pem";
  // The key file is good, so the missing certificate is the one cause of failure.
  o.keyFile = cert_.key;
  sim::Simulator s(o);
  EXPECT_FALSE(s.start());
  EXPECT_NE(s.error().find("certificate"), std::string::npos);
}

// gameshell-sim as a child process with pipes on its standard input and output.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    // Everything the child needs is made before the fork: it only duplicates and executes.
    std::string bin = GS_SIM_BINARY;
    std::vector<char*> argv;
    argv.push_back(bin.data());
    // The pointers lead into args, which is taken by value and so stays alive until execv has used
    // them. execv needs the null pointer at the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // The child gives up the parent's ends of both pipes. If it kept the write end of its own
      // input, it would not see the end of input when the parent closes that pipe.
      close(in[1]);
      close(out[0]);
      execv(bin.c_str(), argv.data());
      // Reached only if execv fails. _exit skips the exit handlers and output buffers copied from
      // the test process, and 127 is what shells report for a command that cannot be run.
      _exit(127);
    }
    close(in[0]);
    // While the parent held this write end, reading from the child would not end when the child
    // exits.
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = fdopen(out[0], "r");
  }
  ~SimProcess() {
    // Reached with a live child when a test leaves early on a failed ASSERT. The waited_ check
    // matters because the system may reuse a process number once its exit status has been
    // collected.
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fromChild_) fclose(fromChild_);
    if (toChild_ >= 0) close(toChild_);
  }
  // One line of its standard output without the line break; empty at end of output.
  std::string line() {
    char buf[4096];
    // A line of 4096 characters or more would come back in parts over several calls.
    if (!fromChild_ || !fgets(buf, sizeof buf, fromChild_)) return "";
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void send(const std::string& text) { (void)!write(toChild_, text.data(), text.size()); }
  int signalAndWait(int sig) {
    kill(pid_, sig);
    return waitExit();
  }
  int waitExit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    // A child killed by a signal gives 128 plus the signal's number, as in a shell: SIGKILL,
    // number 9, gives 137. That keeps it apart from a normal exit with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  int toChild_ = -1;
  FILE* fromChild_ = nullptr;
};

std::map<std::string, std::string> readSites(SimProcess& p) {
  std::map<std::string, std::string> sites;
  // Each line holds a name, a space and an address. The loop ends at "ready", or at an empty line
  // if the program ended early; the caller then finds too few sites.
  for (std::string l = p.line(); !l.empty() && l != "ready"; l = p.line())
    sites[l.substr(0, l.find(' '))] = l.substr(l.find(' ') + 1);
  return sites;
}

TEST(SimProgramTest, PrintsItsSitesServesAndTakesCommands) {
  testsupport::TempDir dir;
  SimProcess p({"--fault", "payment-400", "--port-file", (dir / "ports").string(),
                "--settings-file", (dir / "settings.json").string(), "--set-file",
                (dir / "settings.txt").string(), "--record", (dir / "rec.jsonl").string()});
  auto sites = readSites(p);
  ASSERT_EQ(sites.size(), std::size(sim::kAllSites));
  for (Site site : sim::kAllSites) EXPECT_TRUE(sites.count(std::string(sim::siteName(site))));

  std::string portFile = testsupport::readFile(dir / "ports");
  EXPECT_NE(portFile.find("payment " + sites["payment"] + "\n"), std::string::npos);
  rapidjson::Document settings;
  settings.Parse(testsupport::readFile(dir / "settings.json").c_str());
  ASSERT_TRUE(settings.IsObject());
  EXPECT_EQ(std::string(settings["payment.configURL"].GetString()),
            sites["payment"] + "/sdk/paysdk_callback.aspx");

  // The line breaks on both sides make the match cover a whole line, so a longer key that ends in
  // the same text would not pass.
  EXPECT_NE(testsupport::readFile(dir / "settings.txt")
                .find("\npayment.configURL=" + sites["payment"] + "/sdk/paysdk_callback.aspx\n"),
            std::string::npos);

  httplib::Client c(sites["payment"]);
  auto status = [&] {
    auto r = c.Post("/sdk/paysdk_callback.aspx", "", "text/plain");
    return r ? r->status : -1;
  };
  // The fault from the command line is on from the first request.
  EXPECT_EQ(status(), 400);
  p.send("clear payment-400\n");
  // Reading the reply before the next request ensures that the command has been handled; otherwise
  // the request could overtake it.
  EXPECT_EQ(p.line(), "ok clear payment-400");
  EXPECT_EQ(status(), 200);
  p.send("fault no-such-fault\n");
  // An unknown name is reported and the program goes on taking commands.
  EXPECT_EQ(p.line(), "error fault no-such-fault");
  p.send("fault payment-400\n");
  EXPECT_EQ(p.line(), "ok fault payment-400");
  EXPECT_EQ(status(), 400);
  // Zero shows that the program caught the signal and ended by itself; being killed by SIGTERM,
  // number 15, would give 143.
  EXPECT_EQ(p.signalAndWait(SIGTERM), 0);

  std::istringstream rec(testsupport::readFile(dir / "rec.jsonl"));
  int lines = 0;
  for (std::string l; std::getline(rec, l);) ++lines;
  // One line for each of the three status() calls. Commands sent through the pipe are not requests
  // and add none.
  EXPECT_EQ(lines, 3);
}

TEST(SimProgramTest, HttpsAutoplayAndQuit) {
  testsupport::TempDir dir;
  testsupport::TestCertificate cert = testsupport::makeTestCertificate(dir.path());
  ASSERT_TRUE(cert.ok);
  SimProcess p({"--https", cert.cert.string(), cert.key.string(), "--autoplay", "signin,alipay"});
  auto sites = readSites(p);
  ASSERT_EQ(sites["login-page"].rfind("https://127.0.0.1:", 0), 0u);
  httplib::Client c(sites["login-page"]);
  c.set_ca_cert_path(cert.cert.c_str());
  auto res = c.Get("/sdk2/index.html");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The comma-separated list is split in order, and its first step belongs to the login page, so
  // this page receives it.
  EXPECT_NE(res->body.find("var autoplay = 'signin';"), std::string::npos);
  p.send("quit\n");
  EXPECT_EQ(p.waitExit(), 0);
}

TEST(SimProgramTest, RefusesUnknownFaultsAndArguments) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--fault", "nope"}, std::vector<std::string>{"--bogus"},
        std::vector<std::string>{"--https", "only-one"},
        std::vector<std::string>{"--autoplay", "signin,,alipay"},
        std::vector<std::string>{"--autoplay", "paypal"},
        std::vector<std::string>{"--slow-ms", "soon"}, std::vector<std::string>{"positional"}}) {
    SimProcess p(args);
    EXPECT_EQ(p.line(), "");
    EXPECT_EQ(p.waitExit(), 2);
  }
  SimProcess list({"--list-faults"});
  std::string first = list.line();
  EXPECT_EQ(first.rfind("quick-login-slow ", 0), 0u) << first;
  EXPECT_EQ(list.waitExit(), 0);
  // getopt_long: "--opt=value" as well as "--opt value".
  SimProcess joined({"--slow-ms=5", "--autoplay=signin", "--list-faults"});
  EXPECT_EQ(joined.line(), first);
  EXPECT_EQ(joined.waitExit(), 0);
}

}  // namespace
