// The payment log's two speed goals, each as a ratio against a peer measured in the same run:
// - "lines_ratio": lines per second written by logHigh from four threads, over lines per second
//   of a plain one-thread loop that formats, opens, appends and closes the file per line (goal:
//   at least 0.8);
// - "ratio" of the calls: the caller's time in a logHigh call over the time to format its text
//   alone (goal: at most 1.5). Calls come in batches, the queue drained untimed between them.
// Console copies go to a sink that drops them; files live in a temporary home.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "payment/VMPaymentLogger.h"
#include "platform/Home.h"
#include "platform/Log.h"
#include "support/GoalReporter.h"
#include "support/Paired.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kFormat[] = "%s(%d),%s,%s页面开始加载 order %d";

struct Home {
  Home() {
    root = fs::temp_directory_path() / ("payment-bench-" + std::to_string(getpid()));
    platform::Home::current().setRoot(root);
    platform::setLogSink([](std::string_view) {});
    VMPaymentLogger::setDebug(1, "paymentlog");
  }
  ~Home() {
    VMPaymentLogger::flush();
    platform::setLogSink({});
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

Home& home() {
  static Home h;
  return h;
}

void logOne(int i) {
  VMPaymentLogger::logHigh(kFormat, "VMPaymentViewController.mm", 120, "VMPaymentViewController",
                           "webViewDidStartLoad", i);
}

std::string formatOne(int i) {
  return platform::format(kFormat, "VMPaymentViewController.mm", 120, "VMPaymentViewController",
                          "webViewDidStartLoad", i);
}

// The peer: what a plain logger without a queue would do for each line.
void plainLine(const std::string& path, int i) {
  std::string text = formatOne(i);
  auto now = std::chrono::system_clock::now();
  time_t secs = std::chrono::system_clock::to_time_t(now);
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  struct tm tm;
  localtime_r(&secs, &tm);
  char date[40];
  size_t n = strftime(date, sizeof date, "%Y/%m/%d %H:%M:%S", &tm);
  snprintf(date + n, sizeof date - n, ":%03d", ms);
  std::string line = std::string(date) + ":" + text + "\n";
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
  ::close(fd);
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_LogLinesPerSecond(benchmark::State& state) {
  auto& h = home();
  const int lines = static_cast<int>(state.range(0));
  const std::string peerPath = (h.root / "plainlog").string();
  std::vector<double> ratios;
  double subjectRate = 0, peerRate = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < lines; ++i) plainLine(peerPath, i);
    auto t1 = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([t, lines] {
        for (int i = t; i < lines; i += 4) logOne(i);
      });
    for (auto& t : threads) t.join();
    VMPaymentLogger::flush();
    auto t2 = Clock::now();
    double peer = lines / seconds(t1 - t0);
    double subject = lines / seconds(t2 - t1);
    peerRate += peer;
    subjectRate += subject;
    ratios.push_back(subject / peer);
    fs::remove(peerPath);
    fs::remove(h.root / "Documents" / "paymentlog");
  }
  double n = static_cast<double>(state.iterations());
  state.counters["lines_ratio"] = benchsupport::median(ratios);
  state.counters["subject_lines_per_s"] = subjectRate / n;
  state.counters["peer_lines_per_s"] = peerRate / n;
}
BENCHMARK(BM_LogLinesPerSecond)->Arg(20000)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_LogCallCost(benchmark::State& state) {
  home();
  const int batch = static_cast<int>(state.range(0));
  benchsupport::Pairs pairs;
  std::vector<std::string> sink(static_cast<size_t>(batch));
  int round = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) sink[static_cast<size_t>(i)] = formatOne(i);
    auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) logOne(i);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(sink.data());
    pairs.add(t2 - t1, t1 - t0);
    if (++round % 8 == 0) {
      state.PauseTiming();
      VMPaymentLogger::flush();
      fs::remove(platform::Home::current().documents() / "paymentlog");
      state.ResumeTiming();
    }
  }
  VMPaymentLogger::flush();
  pairs.report(state, static_cast<double>(state.iterations()) * batch);
}
BENCHMARK(BM_LogCallCost)->Arg(256)->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithGoals(
      argc, argv, "the payment log against its peers (medians of the runs' ratios):",
      {{"BM_LogLinesPerSecond/lines_ratio", "lines per second, 4 threads, vs plain appends", 0.8,
        false},
       {"BM_LogCallCost/ratio", "caller's time per call vs formatting alone", 1.5}});
}
