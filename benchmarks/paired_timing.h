// Times the project's code and a plain reference doing the same work in turn, in every
// iteration, so that both meet the same machine, and reports both and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

class PairedTiming {
 public:
  // Runs `work` once, timed, on the project's side or the reference's.
  template <typename Work>
  void project(Work&& work) {
    projectSeconds_ += timed(work);
  }
  template <typename Work>
  void reference(Work&& work) {
    referenceSeconds_ += timed(work);
  }

  // Counters: `project_us` and `<referenceName>_us` per iteration, and `ratio`, the project's
  // time over the reference's (the figure to look at; the others depend on the machine).
  void report(benchmark::State& state, const std::string& referenceName = "reference") const {
    state.counters["project_us"] =
        benchmark::Counter(projectSeconds_ * 1e6, benchmark::Counter::kAvgIterations);
    state.counters[referenceName + "_us"] =
        benchmark::Counter(referenceSeconds_ * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = referenceSeconds_ > 0 ? projectSeconds_ / referenceSeconds_ : 0;
  }

 private:
  template <typename Work>
  static double timed(Work& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  double projectSeconds_ = 0;
  double referenceSeconds_ = 0;
};
