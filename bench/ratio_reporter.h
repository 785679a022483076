// The console reporter of our benchmarks, which also keeps the CPU time per iteration of every
// benchmark (the median when it was repeated) so that a program can print its ratios at the end.
// CPU time: the build machines are shared, and wall time swings with their load. Benchmarks that
// measure their own time (real or manual time: work spread over processes, or a child's own
// CPU time) keep that time instead.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vantrel {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const double t =
          r.run_name.time_type.empty() ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = t;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[r.run_name.str()] = t;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace vantrel
