// The console output of a benchmark run, plus the time per iteration of every repetition of each
// benchmark, so that a bench program can print how its own code compares with the library it
// stands beside: the ratio of the medians over all repetitions.
//
// InitializeAlternating starts the library with several repetitions run in interleaved rounds
// (every benchmark once per round, in a shuffled order), so that both sides of a comparison see
// the same moments of a shared machine instead of running in two blocks. Flags given on the
// command line come after these defaults and win.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

inline void InitializeAlternating(int* argc, char** argv) {
  static std::vector<char*> args;
  static char repetitions[] = "--benchmark_repetitions=7";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=false";
  args.assign(argv, argv + *argc);
  args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  // What the library did not take goes back to the caller's list.
  for (int i = 0; i < count; ++i) argv[i] = args[static_cast<std::size_t>(i)];
  *argc = count;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median time per iteration over every repetition of a benchmark, 0 when it did not run.
  double Median(const char* name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    std::size_t n = sorted.size();
    return n % 2 != 0 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  // ours / library (medians), 0 when either did not run.
  double Ratio(const char* ours, const char* library) const {
    double a = Median(ours), b = Median(library);
    return a > 0 && b > 0 ? a / b : 0;
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};
