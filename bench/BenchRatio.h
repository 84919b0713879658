#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's CPU time per round, so the ratios printed at the end
// come from this run alone. CPU time: the machine is shared, and every
// contender runs on one thread.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "what: a / b = r" when both ran; false otherwise.
  bool PrintRatio(const std::string &a, const std::string &b, const std::string &what = "") const {
    auto ia = times_.find(a), ib = times_.find(b);
    if (ia == times_.end() || ib == times_.end() || ib->second <= 0)
      return false;
    std::printf("%s%s / %s = %.2f\n", what.empty() ? "" : (what + ": ").c_str(), a.c_str(), b.c_str(),
                ia->second / ib->second);
    return true;
  }

private:
  std::map<std::string, double> times_;
};

// The whole of a benchmark program's main: runs what the command line picks,
// then prints the ratios asked for.
inline int RunBenchmarksWithRatios(int argc, char **argv,
                                   const std::function<void(const RatioReporter &)> &printRatios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
