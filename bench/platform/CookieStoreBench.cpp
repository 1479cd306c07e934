// The cookie store's two speed goals, each as a ratio of the same work on a store holding 3,000
// cookies (its overall bound) over that on one holding 100, the two alternating in every
// iteration so that load from other processes weighs on both alike:
// - "add": a batch of Set-Cookie headers, each a new cookie for one of the store's hosts (the
//   full store evicts one per add; the small one has the batch taken out again, untimed);
// - "lookup": a batch of Cookie headers for a host that holds the same ten cookies in both.
// Goal for each: at most 2x (the median over iterations; "ratio_of_sums" beside it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/NSHTTPCookieStorage.h"
#include "support/GoalReporter.h"
#include "support/Paired.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFull = 3000;
constexpr size_t kSmall = 100;
constexpr size_t kPerSite = 10;
constexpr int kBatch = 32;
const char kProbe[] = "https://www.site0.com/account/page";

std::string siteURL(size_t site) {
  return "https://www.site" + std::to_string(site) + ".com/";
}

// Sites of ten cookies each: host-only, domain-wide, and two for a path that expire.
struct Store {
  explicit Store(size_t count) : sites(count / kPerSite) {
    for (size_t site = 0; site < sites; ++site) {
      std::string url = siteURL(site), domain = "; Domain=site" + std::to_string(site) + ".com";
      for (size_t i = 0; i < kPerSite; ++i) {
        std::string header = "c" + std::to_string(i) + "=" + std::string(24, 'v');
        if (i >= 5 && i < 8) header += domain;
        if (i >= 8) header += "; Path=/account; Max-Age=86400; Secure";
        cookies.setCookieFromHeader(url, header);
      }
    }
  }

  // The next batch of new cookies, never for the probe's site.
  void prepare(bool restore) {
    if (restore) {
      for (const auto& c : added) cookies.deleteCookie(c);
    }
    added.clear();
    batch.clear();
    for (int i = 0; i < kBatch; ++i, ++next) {
      size_t site = 1 + next % (sites - 1);
      std::string name = "n" + std::to_string(next);
      batch.emplace_back(siteURL(site), name + "=" + std::string(24, 'v') + "; Max-Age=86400");
      platform::HTTPCookie cookie;
      cookie.name = name;
      cookie.domain = "www.site" + std::to_string(site) + ".com";
      added.push_back(std::move(cookie));
    }
  }

  void addBatch() {
    for (const auto& [url, header] : batch)
      benchmark::DoNotOptimize(cookies.setCookieFromHeader(url, header));
  }

  void lookUpBatch() {
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(cookies.cookieHeaderForURL(kProbe));
  }

  platform::NSHTTPCookieStorage cookies;
  size_t sites;
  size_t next = 0;
  std::vector<std::pair<std::string, std::string>> batch;
  std::vector<platform::HTTPCookie> added;
};

// Times `work` on the full store and on the small one by turns, `prepare` untimed before each.
template <typename Prepare, typename Work>
void alternate(benchmark::State& state, Prepare prepare, Work work) {
  Store full(kFull), small(kSmall);
  if (full.cookies.cookies().size() != kFull || small.cookies.cookies().size() != kSmall) {
    state.SkipWithError("the stores do not hold what they should");
    return;
  }
  benchsupport::Pairs pairs;
  for (auto _ : state) {
    prepare(small, true);
    auto t0 = Clock::now();
    work(small);
    auto t1 = Clock::now();
    prepare(full, false);
    auto t2 = Clock::now();
    work(full);
    auto t3 = Clock::now();
    pairs.add(t3 - t2, t1 - t0);
  }
  if (full.cookies.cookies().size() != kFull) state.SkipWithError("the full store changed size");
  pairs.report(state, static_cast<double>(state.iterations()) * kBatch);
}

void BM_CookieAdd(benchmark::State& state) {
  alternate(
      state, [](Store& s, bool restore) { s.prepare(restore); }, [](Store& s) { s.addBatch(); });
}
BENCHMARK(BM_CookieAdd)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_CookieLookup(benchmark::State& state) {
  alternate(
      state, [](Store&, bool) {}, [](Store& s) { s.lookUpBatch(); });
}
BENCHMARK(BM_CookieLookup)->Iterations(2000)->Unit(benchmark::kMicrosecond);

class GoalReporter : public benchsupport::GoalReporter {
 public:
  void printGoals() override {
    std::printf("\ncookie store holding %zu cookies against one holding %zu:\n", kFull, kSmall);
    for (const char* op : {"Add", "Lookup"}) {
      std::string key = std::string("BM_Cookie") + op + "/";
      if (!reported(key + "ratio")) continue;
      double ratio = counter(key + "ratio");
      std::printf(
          "  one %s: %.0f ns vs %.0f ns: %.2fx (median of the pairs, %.2fx of the sums; goal at "
          "most 2x) %s\n",
          op[0] == 'A' ? "add" : "lookup", counter(key + "subject_ns"), counter(key + "peer_ns"),
          ratio, counter(key + "ratio_of_sums"), verdict(ratio <= 2.0));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  GoalReporter reporter;
  return benchsupport::runBenchmarks(argc, argv, reporter);
}
