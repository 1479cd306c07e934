// Console reporter for benchmarks whose figures are counters: it keeps every counter as
// "FUNCTION/COUNTER" and, once every benchmark has run, lets the program print them against
// their goals (printGoals).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      for (const auto& [key, counter] : r.counters)
        counters_[r.run_name.function_name + "/" + key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    printGoals();
  }

 protected:
  virtual void printGoals() = 0;
  // 0 for a counter no run reported.
  double counter(const std::string& key) const {
    auto it = counters_.find(key);
    return it == counters_.end() ? 0.0 : it->second;
  }
  bool reported(const std::string& key) const { return counters_.count(key) != 0; }
  static const char* verdict(bool ok) { return ok ? "met" : "MISSED"; }

 private:
  std::map<std::string, double> counters_;
};

// main()'s work: runs the benchmarks the command line names through `reporter`.
inline int runBenchmarks(int argc, char** argv, GoalReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchsupport
