// The chromium web view engine against the same browser driven bare, in one run:
//
// 1. Opening the simulator's login page until its first bridge reply has been evaluated in the
//    page (VMLoginWebView in this process, every request through our HTTP layer, the bridge's
//    navigations asked of the delegate) against a fresh page target of the same browser that
//    navigates to the same address by itself, until its load event (no interception; the page's
//    bridge navigations go nowhere). Each opening goes on to the page's three replies: how long
//    the main thread is held by each reply, from its evaluation on.
// 2. The gameshell process opening the login page on the demo bundle, once per engine: its own
//    peak memory (VmHWM, read from /proc until it exits; the browser's processes are not in it)
//    and, apart, the peak of the browser's process tree, sampled from /proc while it runs.
// 3. The same with chromium, the login page being one of 60 images that never end, from four
//    local servers: gameshell's own peak.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "account/VMLoginWebView.h"
#include "platform/Home.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Trace.h"
#include "platform/webview/DevToolsBrowser.h"
#include "sim/Simulator.h"
#include "support/ChildRun.h"
#include "support/GoalReporter.h"
#include "support/LocalHttpServer.h"
#include "support/Paired.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::median;
using platform::Value;
using Dict = Value::Dictionary;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The smallest value that at least 95% of them do not exceed.
double percentile95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = (95 * v.size() + 99) / 100;
  return v[std::max<size_t>(rank, 1) - 1];
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

fs::path makeTempDir() {
  std::string tmpl = (fs::temp_directory_path() / "gs-webview-bench-XXXXXX").string();
  return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

// The simulator, a home and a bundle for the in-process login page, shared by the benchmarks.
struct World {
  fs::path root = makeTempDir();
  sim::Simulator simulator;
  std::string error;
  std::shared_ptr<platform::DevToolsBrowser> browser;

  World() {
    platform::setLogSink([](std::string_view) {});  // the bridge logs every request
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    loop.setVirtualClock(false);
    fs::create_directories(root / "bundle");
    fs::copy_file(fs::path(GS_DEMO_DIR) / "Info.plist", root / "bundle" / "Info.plist");
    if (!platform::Home::current().setRoot(root / "home") ||
        !platform::NSBundle::main().load(root / "bundle", &error)) {
      if (error.empty()) error = "cannot set up the home";
      return;
    }
    if (!simulator.start()) {
      error = "simulator: " + simulator.error();
      return;
    }
    for (const auto& [key, value] : simulator.settings())
      platform::Settings::shared().set(key, value);
    platform::Settings::shared().set("webview.engine", "chromium");
    browser = platform::DevToolsBrowser::shared(&error);
  }
  ~World() {
    simulator.stop();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string loginPage() const { return simulator.url(sim::Site::LoginPage, "/sdk2/index.html"); }
};

World& world() {
  static World w;
  return w;
}

// What the login session does with the page's navigations: bridge requests are carried out (the
// reply evaluated in the page before handleRequest returns) and cancelled. Each reply's hold of
// the main thread: from its web-eval line to handleRequest's return.
struct Bridge : platform::UIWebViewDelegate {
  std::weak_ptr<VMLoginWebView> web;
  std::optional<double> firstReply;  // when the first reply had been evaluated
  std::vector<double> evalStarts;    // when each reply's web-eval line came
  std::vector<double> holds;
  bool webViewShouldStartLoadWithRequest(platform::UIWebView&,
                                         const platform::NSURLRequest& request,
                                         platform::UIWebViewNavigationType) override {
    auto view = web.lock();
    size_t before = evalStarts.size();
    if (!view || !view->handleRequest(request)) return true;
    double end = now();
    if (evalStarts.size() > before) {
      holds.push_back(end - evalStarts[before]);
      if (!firstReply) firstReply = end;
    }
    return false;
  }
};

struct OursRun {
  double seconds = 0;
  std::vector<double> holds;  // per reply
  std::string title;
  std::string error;
};

// A fresh login web view opening the page, until the page has its three bridge replies.
OursRun openLoginPage(World& w) {
  OursRun run;
  auto bridge = std::make_shared<Bridge>();
  int observer =
      platform::addTraceObserver([&bridge](std::string_view kind, std::string_view detail) {
        if (kind == "web-eval" && detail.rfind("NativeBridge.resultForCallback(", 0) == 0)
          bridge->evalStarts.push_back(now());
      });
  auto view = std::make_shared<VMLoginWebView>(platform::CGRect{0, 0, 320, 480});
  bridge->web = view;
  view->setDelegate(bridge);
  double start = now();
  view->loadRequest(platform::NSURLRequest::requestWithURL(
      w.loginPage(), platform::NSURLRequestReloadIgnoringLocalCacheData, 30));
  bool replied = platform::RunLoop::main().runUntil([&] { return bridge->holds.size() >= 3; }, 30);
  platform::removeTraceObserver(observer);
  if (!replied) {
    run.error = "the login page's three bridge replies did not come";
  } else {
    run.seconds = *bridge->firstReply - start;
    run.holds = bridge->holds;
    run.title = view->stringByEvaluatingJavaScriptFromString("document.title");
  }
  view.reset();  // closes its page target
  // The browser has taken the close before the next opening.
  w.browser->call("Browser.getVersion", Value(Dict{}));
  platform::RunLoop::main().runUntil([] { return false; }, 0);
  return run;
}

struct PeerRun {
  double seconds = 0;
  std::string title;
  std::string error;
};

// The same browser on its own: a fresh page target navigating to the same page, until its load.
PeerRun browserAlone(World& w) {
  PeerRun run;
  auto& browser = *w.browser;
  double start = now();
  auto created = browser.call("Target.createTarget", Value(Dict{{"url", Value("about:blank")}}));
  auto target = created ? created->stringFor("targetId") : std::nullopt;
  auto attached =
      target ? browser.call("Target.attachToTarget",
                            Value(Dict{{"targetId", Value(*target)}, {"flatten", Value(true)}}))
             : std::nullopt;
  auto session = attached ? attached->stringFor("sessionId") : std::nullopt;
  if (!session) {
    run.error = "the browser did not open a page";
    return run;
  }
  struct Loads {
    std::mutex mutex;
    std::condition_variable cv;
    std::map<std::string, double> at;  // loader -> when its load event came
  };
  auto loads = std::make_shared<Loads>();
  std::string frame = *target;
  browser.setEventHandler(*session, [loads, frame](const std::string& method, const Value& params) {
    if (method != "Page.lifecycleEvent" || params.stringFor("name").value_or("") != "load" ||
        params.stringFor("frameId").value_or("") != frame)
      return;
    std::lock_guard<std::mutex> lock(loads->mutex);
    loads->at.emplace(params.stringFor("loaderId").value_or(""), now());
    loads->cv.notify_all();
  });
  auto navigated =
      browser.call("Page.enable", Value(Dict{}), *session) &&
              browser.call("Page.setLifecycleEventsEnabled", Value(Dict{{"enabled", Value(true)}}),
                           *session)
          ? browser.call("Page.navigate", Value(Dict{{"url", Value(w.loginPage())}}), *session)
          : std::nullopt;
  auto loader = navigated ? navigated->stringFor("loaderId") : std::nullopt;
  if (!loader) {
    run.error = "the browser did not navigate";
  } else {
    std::unique_lock<std::mutex> lock(loads->mutex);
    if (!loads->cv.wait_for(lock, std::chrono::seconds(30),
                            [&] { return loads->at.count(*loader) > 0; })) {
      run.error = "the page's load event did not come";
    } else {
      run.seconds = loads->at[*loader] - start;
    }
  }
  browser.removeEventHandler(*session);
  if (run.error.empty()) {
    auto title = browser.call(
        "Runtime.evaluate",
        Value(Dict{{"expression", Value("document.title")}, {"returnByValue", Value(true)}}),
        *session);
    const Value* result = title ? title->find("result") : nullptr;
    run.title = result ? result->stringFor("value").value_or("") : "";
  }
  browser.call("Target.closeTarget", Value(Dict{{"targetId", Value(*target)}}));
  return run;
}

// Each iteration opens the page both ways, one after the other, so that a busy machine weighs on
// both alike; the ratio is the median of the iterations' own ratios. The first two of each are
// left out (caches, code).
void BM_LoginPageFirstReply(benchmark::State& state) {
  World& w = world();
  if (!w.browser) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  for (int i = 0; i < 2; ++i) {
    OursRun a = openLoginPage(w);
    PeerRun b = browserAlone(w);
    if (!a.error.empty() || !b.error.empty()) {
      state.SkipWithError((a.error.empty() ? b.error : a.error).c_str());
      return;
    }
  }
  size_t served = w.simulator.requests(sim::Site::LoginPage, "/sdk2/index.html").size();
  std::vector<double> ours, peer, ratios, holds;
  for (auto _ : state) {
    OursRun a = openLoginPage(w);
    PeerRun b = browserAlone(w);
    if (!a.error.empty() || !b.error.empty()) {
      state.SkipWithError((a.error.empty() ? b.error : a.error).c_str());
      return;
    }
    // The same page both ways.
    if (a.title != b.title || a.title.empty()) {
      state.SkipWithError(("the two showed different pages: " + a.title + " / " + b.title).c_str());
      return;
    }
    state.SetIterationTime(a.seconds);
    ours.push_back(a.seconds);
    peer.push_back(b.seconds);
    ratios.push_back(a.seconds / b.seconds);
    holds.insert(holds.end(), a.holds.begin(), a.holds.end());
  }
  size_t servedNow = w.simulator.requests(sim::Site::LoginPage, "/sdk2/index.html").size();
  if (servedNow - served != 2 * ours.size()) {
    state.SkipWithError("the simulator did not serve the page once per opening");
    return;
  }
  double o = median(ours), p = median(peer);
  state.counters["ours_ms"] = 1000 * o;
  state.counters["peer_ms"] = 1000 * p;
  state.counters["ratio"] = median(ratios);
  state.counters["reply_hold_median_ms"] = 1000 * median(holds);
  state.counters["reply_hold_p95_ms"] = 1000 * percentile95(holds);
  state.counters["replies"] = static_cast<double>(holds.size());
  state.counters["openings"] = static_cast<double>(ours.size());
  state.counters["browser_startup_ms"] = 1000 * w.browser->startupSeconds();
}
BENCHMARK(BM_LoginPageFirstReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// --- The gameshell process ---

// Parent of every process there is now.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = benchsupport::readText(entry.path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    out[std::stoi(name)] = ppid;
  }
  return out;
}

// The peaks of a process's descendants (the browser's processes), sampled from /proc.
struct TreePeak {
  double rssMiB = 0;  // the largest sum of their resident sets seen
  double pssMiB = 0;  // the same as proportional set sizes (shared pages split)
  int processes = 0;  // the most seen at once

  void sample(pid_t root) {
    std::map<pid_t, pid_t> up = parents();
    std::set<pid_t> tree{root};
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [child, parent] : up)
        if (tree.count(parent) && tree.insert(child).second) grew = true;
    }
    tree.erase(root);
    long rss = 0, pss = 0;
    for (pid_t p : tree) {
      const std::string proc = "/proc/" + std::to_string(p);
      rss += benchsupport::kibField(benchsupport::readText(proc + "/status"), "VmRSS").value_or(0);
      pss +=
          benchsupport::kibField(benchsupport::readText(proc + "/smaps_rollup"), "Pss").value_or(0);
    }
    rssMiB = std::max(rssMiB, rss / 1024.0);
    pssMiB = std::max(pssMiB, pss / 1024.0);
    processes = std::max(processes, static_cast<int>(tree.size()));
  }
};

struct ProcessRun {
  benchsupport::ChildRun own;  // gameshell's own peak is its VmHWM at its exit
  TreePeak tree;
};

// Runs gameshell with its output thrown away, sampling its descendants until it exits.
ProcessRun runSampled(const std::vector<std::string>& args) {
  ProcessRun run;
  run.own = benchsupport::runToExit(args, [&run](pid_t pid) { run.tree.sample(pid); });
  return run;
}

// The demo bundle up to its login page, whose three bridge requests are answered; then it quits.
// Headless pages run no script, so the feed plays the page's requests there.
std::string eventsFor(const std::string& engine) {
  std::string events = "await login-page loaded\n";
  if (engine == "headless") {
    events +=
        "page-navigate ironmarch://getLoginConfig#%7B%22callbackId%22%3A1%7D\n"
        "page-navigate ironmarch://getUniqueValue#%7B%22callbackId%22%3A2%7D\n"
        "page-navigate ironmarch://findUser#%7B%22callbackId%22%3A3%7D\n";
  }
  events += "await web-eval NativeBridge.resultForCallback(3,\nquit\n";
  return events;
}

void BM_GameshellPeakMemory(benchmark::State& state, const std::string& engine) {
  World& w = world();
  if (!w.error.empty() && engine == "chromium") {
    state.SkipWithError(w.error.c_str());
    return;
  }
  fs::path dir = w.root / ("process-" + engine);
  writeText(dir / "events.txt", eventsFor(engine));
  std::vector<std::string> args = {GS_GAMESHELL_BIN,
                                   "--bundle",
                                   GS_DEMO_DIR,
                                   "--events",
                                   (dir / "events.txt").string(),
                                   "--seconds",
                                   "60",
                                   "--set",
                                   "webview.engine=" + engine};
  for (const auto& a : w.simulator.setArguments()) args.push_back(a);
  ProcessRun run;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(dir / "home", ec);
    std::vector<std::string> a = args;
    a.insert(a.begin() + 1, {"--home", (dir / "home").string()});
    double start = now();
    size_t replies = w.simulator.pageReports(sim::Site::LoginPage).size();
    size_t served = w.simulator.requests(sim::Site::LoginPage, "/sdk2/index.html").size();
    run = runSampled(a);
    state.SetIterationTime(now() - start);
    if (run.own.status != 0) {
      state.SkipWithError(("gameshell exited with " + std::to_string(run.own.status)).c_str());
      return;
    }
    if (w.simulator.requests(sim::Site::LoginPage, "/sdk2/index.html").size() == served) {
      state.SkipWithError("gameshell did not open the login page");
      return;
    }
    // The chromium run's page ran by itself: it asks for each reply once it has reported the one
    // before (the last report may still be on its way when gameshell quits).
    if (engine == "chromium" &&
        w.simulator.pageReports(sim::Site::LoginPage).size() < replies + 2) {
      state.SkipWithError("the login page did not get its three bridge replies");
      return;
    }
  }
  state.counters["gameshell_MiB"] = run.own.peakMiB;
  state.counters["children_rss_MiB"] = run.tree.rssMiB;
  state.counters["children_pss_MiB"] = run.tree.pssMiB;
  state.counters["children"] = run.tree.processes;
  state.counters["read_at_exit"] = run.own.tracedExit;
}
BENCHMARK_CAPTURE(BM_GameshellPeakMemory, headless, std::string("headless"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GameshellPeakMemory, chromium, std::string("chromium"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// --- A page of images that never end ---

// Four servers on 127.0.0.1 whose images never end (each stops at 256 MiB, or when its reader
// goes), and a page of 15 images from each.
class EndlessImages {
 public:
  static constexpr int kServers = 4;
  static constexpr int kImagesEach = 15;

  EndlessImages() {
    for (auto& server : servers_) {
      server.server().Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
        ++started_;
        res.set_chunked_content_provider("image/png",
                                         [this](size_t offset, httplib::DataSink& sink) {
                                           static const std::string chunk(64 << 10, '\x89');
                                           if (stopping_ || offset >= (256u << 20)) {
                                             sink.done();
                                             return true;
                                           }
                                           return sink.write(chunk.data(), chunk.size());
                                         });
      });
    }
    // The page names every server's port, known once they all run.
    servers_[0].server().Get("/page", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(pageMutex_);
      res.set_content(page_, "text/html");
    });
    for (auto& server : servers_)
      if (server.start() <= 0) return;
    std::string page = "<!DOCTYPE html><title>endless</title><p>images</p>";
    for (int i = 0; i < kServers * kImagesEach; ++i)
      page += "<img src='" + servers_[i % kServers].url("/endless?" + std::to_string(i)) + "'>";
    std::lock_guard<std::mutex> lock(pageMutex_);
    page_ = std::move(page);
    ok_ = true;
  }
  ~EndlessImages() {
    stopping_ = true;
    for (auto& server : servers_) server.stop();
  }
  bool ok() const { return ok_; }
  std::string pageURL() const { return servers_[0].url("/page"); }
  int started() const { return started_; }

 private:
  std::atomic<bool> stopping_{false};
  std::atomic<int> started_{0};
  std::mutex pageMutex_;
  std::string page_;
  bool ok_ = false;
  std::array<testsupport::LocalHttpServer, kServers> servers_;
};

// gameshell (chromium) whose login page is the page of endless images, until that page has
// loaded (each image given up); its own peak memory.
void BM_EndlessImagesPeakMemory(benchmark::State& state) {
  World& w = world();
  if (!w.error.empty()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  EndlessImages images;
  if (!images.ok()) {
    state.SkipWithError("cannot start the image servers");
    return;
  }
  fs::path dir = w.root / "process-endless";
  writeText(dir / "events.txt", "await login-page loaded\nquit\n");
  benchsupport::ChildRun run;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(dir / "home", ec);
    std::vector<std::string> args = {GS_GAMESHELL_BIN,
                                     "--home",
                                     (dir / "home").string(),
                                     "--bundle",
                                     GS_DEMO_DIR,
                                     "--events",
                                     (dir / "events.txt").string(),
                                     "--seconds",
                                     "120",
                                     "--set",
                                     "webview.engine=chromium"};
    for (const auto& a : w.simulator.setArguments()) args.push_back(a);
    args.insert(args.end(), {"--set", "login.pageURL=" + images.pageURL()});
    double start = now();
    // Its own peak alone (read as it runs too): the browser's processes are not walked here.
    run = benchsupport::runToExit(args, [](pid_t) {});
    state.SetIterationTime(now() - start);
    if (run.status != 0) {
      state.SkipWithError(("gameshell exited with " + std::to_string(run.status)).c_str());
      return;
    }
    if (images.started() < EndlessImages::kServers * EndlessImages::kImagesEach) {
      state.SkipWithError("the page did not ask for all its images");
      return;
    }
  }
  state.counters["gameshell_MiB"] = run.peakMiB;
  state.counters["images_served"] = images.started();
  state.counters["read_at_exit"] = run.tracedExit;
}
BENCHMARK(BM_EndlessImagesPeakMemory)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Prints the figures against their goals once every benchmark has run.
class GoalReporter : public benchsupport::GoalReporter {
 public:
  void printGoals() override {
    const std::string first = "BM_LoginPageFirstReply/";
    double ours = counter(first + "ours_ms"), peer = counter(first + "peer_ms");
    if (ours > 0 && peer > 0) {
      std::printf(
          "\nlogin page to its first bridge reply, against the bare browser to its load:\n");
      double ratio = counter(first + "ratio");
      std::printf(
          "  %.1f ms vs %.1f ms (medians): %.2fx (median of the pairs; goal at most 1.5x) %s\n",
          ours, peer, ratio, verdict(ratio <= 1.5));
      double holdMedian = counter(first + "reply_hold_median_ms");
      double holdP95 = counter(first + "reply_hold_p95_ms");
      std::printf(
          "  the main thread's hold per bridge reply (%d replies over %d openings): median %.2f "
          "ms, 95th percentile %.2f ms (goal at most 2 ms each) %s\n",
          static_cast<int>(counter(first + "replies")),
          static_cast<int>(counter(first + "openings")), holdMedian, holdP95,
          verdict(holdMedian <= 2 && holdP95 <= 2));
      std::printf("  the browser started in %.0f ms\n", counter(first + "browser_startup_ms"));
    }
    const std::string mem = "BM_GameshellPeakMemory/";
    const std::string tail = "/";
    double headless = counter(mem + "headless" + tail + "gameshell_MiB");
    double chromium = counter(mem + "chromium" + tail + "gameshell_MiB");
    if (headless > 0 && chromium > 0) {
      std::printf("\ngameshell's own peak memory opening the login page (VmHWM):\n");
      std::printf(
          "  chromium %.1f MiB vs headless %.1f MiB: %+.1f MiB (goal at most 20 MiB more) %s\n",
          chromium, headless, chromium - headless, verdict(chromium - headless <= 20));
      std::printf(
          "  the browser's processes (%d at most): peak %.1f MiB resident (sum), %.1f MiB "
          "proportional\n",
          static_cast<int>(counter(mem + "chromium" + tail + "children")),
          counter(mem + "chromium" + tail + "children_rss_MiB"),
          counter(mem + "chromium" + tail + "children_pss_MiB"));
    }
    double endless = counter("BM_EndlessImagesPeakMemory/gameshell_MiB");
    if (endless > 0) {
      std::printf("\ngameshell's own peak memory with a login page of %d endless images (VmHWM):\n",
                  static_cast<int>(counter("BM_EndlessImagesPeakMemory/images_served")));
      std::printf("  %.1f MiB (goal under 64 MiB) %s\n", endless, verdict(endless < 64));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  GoalReporter reporter;
  int status = benchsupport::runBenchmarks(argc, argv, reporter);
  platform::shutdownBrowser();
  return status;
}
