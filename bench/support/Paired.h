// Subject-against-peer timing within one benchmark: the two alternate in every iteration, so
// that load from other processes weighs on both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchsupport {

// Reports "ratio", the median over iterations of subject time / peer time (below 1: the subject
// is faster; the median drops iterations hit by preemption), "ratio_of_sums" (total subject time /
// total peer time: fairer where costs such as garbage collection land on either side by turns),
// and the mean time of each side per call in nanoseconds. `settle` runs untimed before each timed
// call.
template <typename Subject, typename Peer, typename Settle>
void paired(benchmark::State& state, Subject subject, Peer peer, Settle settle) {
  using Clock = std::chrono::steady_clock;
  Clock::duration subjectTime{}, peerTime{};
  std::vector<double> ratios;
  for (auto _ : state) {
    settle();
    auto t0 = Clock::now();
    peer();
    auto t1 = Clock::now();
    settle();
    auto t2 = Clock::now();
    subject();
    auto t3 = Clock::now();
    peerTime += t1 - t0;
    subjectTime += t3 - t2;
    ratios.push_back(std::chrono::duration<double>(t3 - t2).count() /
                     std::chrono::duration<double>(t1 - t0).count());
  }
  if (ratios.empty()) return;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  auto n = static_cast<double>(state.iterations());
  state.counters["ratio"] = ratios[ratios.size() / 2];
  state.counters["ratio_of_sums"] = std::chrono::duration<double>(subjectTime).count() /
                                    std::chrono::duration<double>(peerTime).count();
  state.counters["subject_ns"] = std::chrono::duration<double, std::nano>(subjectTime).count() / n;
  state.counters["peer_ns"] = std::chrono::duration<double, std::nano>(peerTime).count() / n;
}

template <typename Subject, typename Peer>
void paired(benchmark::State& state, Subject subject, Peer peer) {
  paired(state, subject, peer, [] {});
}

}  // namespace benchsupport
