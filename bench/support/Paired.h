// Subject-against-peer timing within one benchmark: the two alternate in every iteration, so
// that load from other processes weighs on both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchsupport {

// The middle one of the figures (the upper middle of an even count); 0 for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The two sides' times, one pair per iteration, and the counters they make: "ratio", the median
// over iterations of subject time / peer time (below 1: the subject is faster; the median drops
// iterations hit by preemption), "ratio_of_sums" (total subject time / total peer time: fairer
// where costs such as garbage collection land on either side by turns), and the mean time of each
// side per call in nanoseconds ("subject_ns", "peer_ns").
class Pairs {
 public:
  using Clock = std::chrono::steady_clock;

  void add(Clock::duration subject, Clock::duration peer) {
    subjectTime_ += subject;
    peerTime_ += peer;
    ratios_.push_back(seconds(subject) / seconds(peer));
  }

  // `calls`: how many calls each side's time covers in all.
  void report(benchmark::State& state, double calls) {
    if (ratios_.empty()) return;
    state.counters["ratio"] = median(ratios_);
    state.counters["ratio_of_sums"] = seconds(subjectTime_) / seconds(peerTime_);
    state.counters["subject_ns"] = seconds(subjectTime_) * 1e9 / calls;
    state.counters["peer_ns"] = seconds(peerTime_) * 1e9 / calls;
  }

 private:
  static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

  Clock::duration subjectTime_{}, peerTime_{};
  std::vector<double> ratios_;
};

// Times subject and peer by turns in every iteration and reports Pairs' counters, one call each
// per iteration. `settle` runs untimed before each timed call.
template <typename Subject, typename Peer, typename Settle>
void paired(benchmark::State& state, Subject subject, Peer peer, Settle settle) {
  using Clock = Pairs::Clock;
  Pairs pairs;
  for (auto _ : state) {
    settle();
    auto t0 = Clock::now();
    peer();
    auto t1 = Clock::now();
    settle();
    auto t2 = Clock::now();
    subject();
    auto t3 = Clock::now();
    pairs.add(t3 - t2, t1 - t0);
  }
  pairs.report(state, static_cast<double>(state.iterations()));
}

template <typename Subject, typename Peer>
void paired(benchmark::State& state, Subject subject, Peer peer) {
  paired(state, subject, peer, [] {});
}

}  // namespace benchsupport
