// The gameshell-sim program: its sites, its commands, https with autoplay, and refused arguments.
#include <fcntl.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "SimFixture.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using sim::Site;

namespace {

// gameshell-sim as a child process with pipes on its standard input and output.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    // Everything the child needs is made before the fork: it only duplicates and executes.
    std::string bin = GS_SIM_BINARY;
    std::vector<char*> argv;
    argv.push_back(bin.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = fdopen(out[0], "r");
  }
  ~SimProcess() {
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
  for (std::string l = p.line(); !l.empty() && l != "ready"; l = p.line())
    sites[l.substr(0, l.find(' '))] = l.substr(l.find(' ') + 1);
  return sites;
}

TEST(SimulatorProgramTest, PrintsItsSitesServesAndTakesCommands) {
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

  EXPECT_NE(testsupport::readFile(dir / "settings.txt")
                .find("\npayment.configURL=" + sites["payment"] + "/sdk/paysdk_callback.aspx\n"),
            std::string::npos);

  httplib::Client c(sites["payment"]);
  auto status = [&] {
    auto r = c.Post("/sdk/paysdk_callback.aspx", "", "text/plain");
    return r ? r->status : -1;
  };
  EXPECT_EQ(status(), 400);
  p.send("clear payment-400\n");
  EXPECT_EQ(p.line(), "ok clear payment-400");
  EXPECT_EQ(status(), 200);
  p.send("fault no-such-fault\n");
  EXPECT_EQ(p.line(), "error fault no-such-fault");
  p.send("fault payment-400\n");
  EXPECT_EQ(p.line(), "ok fault payment-400");
  EXPECT_EQ(status(), 400);
  EXPECT_EQ(p.signalAndWait(SIGTERM), 0);

  std::istringstream rec(testsupport::readFile(dir / "rec.jsonl"));
  int lines = 0;
  for (std::string l; std::getline(rec, l);) ++lines;
  EXPECT_EQ(lines, 3);
}

TEST(SimulatorProgramTest, HttpsAutoplayAndQuit) {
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
  EXPECT_NE(res->body.find("var autoplay = 'signin';"), std::string::npos);
  p.send("quit\n");
  EXPECT_EQ(p.waitExit(), 0);
}

TEST(SimulatorProgramTest, RefusesUnknownFaultsAndArguments) {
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
