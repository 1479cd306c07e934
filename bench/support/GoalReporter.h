// Console reporter for benchmarks whose figures are counters: it keeps every counter as
// "FUNCTION/COUNTER" (and, for a benchmark with arguments, also as "FUNCTION/ARGS/COUNTER") and,
// once every benchmark has run, lets the program print them against their goals (printGoals).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      for (const auto& [key, counter] : r.counters) {
        counters_[r.run_name.function_name + "/" + key] = counter.value;
        if (!r.run_name.args.empty())
          counters_[r.run_name.function_name + "/" + r.run_name.args + "/" + key] = counter.value;
      }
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

// A goal on one counter: at most (or at least) `bound`.
struct Goal {
  std::string key;    // as GoalReporter keeps it
  std::string label;  // what the figure compares
  double bound;
  bool atMost = true;
};

// Prints each goal's figure, the goal and "met" or "MISSED" once every benchmark has run.
class GoalListReporter : public GoalReporter {
 public:
  GoalListReporter(std::string title, std::vector<Goal> goals)
      : title_(std::move(title)), goals_(std::move(goals)) {}

 protected:
  void printGoals() override {
    std::printf("\n%s\n", title_.c_str());
    for (const Goal& g : goals_) {
      if (!reported(g.key)) continue;
      double v = counter(g.key);
      bool ok = g.atMost ? v <= g.bound : v >= g.bound;
      std::printf("  %-52s %7.3f (goal at %s %.2f) %s\n", g.label.c_str(), v,
                  g.atMost ? "most" : "least", g.bound, verdict(ok));
    }
  }

 private:
  std::string title_;
  std::vector<Goal> goals_;
};

// main()'s work: runs the benchmarks the command line names through `reporter`.
inline int runBenchmarks(int argc, char** argv, GoalReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

inline int runWithGoals(int argc, char** argv, std::string title, std::vector<Goal> goals) {
  GoalListReporter reporter(std::move(title), std::move(goals));
  return runBenchmarks(argc, argv, reporter);
}

}  // namespace benchsupport
