// The console output of a benchmark run, plus the mean time per iteration of each benchmark so that
// a bench program can print how its own code compares with the library it stands beside.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // ours / library, 0 when either did not run.
  double Ratio(const char* ours, const char* library) const {
    auto a = times_.find(ours), b = times_.find(library);
    return a != times_.end() && b != times_.end() && b->second > 0 ? a->second / b->second : 0;
  }

 private:
  std::map<std::string, double> times_;
};
