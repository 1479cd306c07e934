// Console reporter that ends the run with peer/ours time ratios of benchmarks measured together.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace schemabench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Each pair: (ours, peer) benchmark names; the ratio printed is peer time / our time.
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
      : pairs_(std::move(pairs)) {}

  // With --benchmark_repetitions the median is used, else the single run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Iteration) {
        times_[name] = r.GetAdjustedRealTime();
      } else if (r.aggregate_name == "median") {
        medians_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios (peer time / our time; above 1 means ours is faster):\n");
    for (const auto& [ours, peer] : pairs_) {
      double a = time(ours), b = time(peer);
      if (a <= 0 || b <= 0) continue;
      std::printf("  %-44s vs %-40s %6.2fx\n", ours.c_str(), peer.c_str(), b / a);
    }
  }

  double time(const std::string& name) const {
    auto m = medians_.find(name);
    if (m != medians_.end()) return m->second;
    auto t = times_.find(name);
    return t != times_.end() ? t->second : 0;
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> times_;
  std::map<std::string, double> medians_;
};

inline int runWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace schemabench
