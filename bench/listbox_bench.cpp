// Filling an LBS_SORT list box with 100,000 strings through LB_ADDSTRING, beside inserting the
// same strings into a std::multiset ordered with the same case-folding comparison; the ratio of
// the two is printed (goal: 3 or less).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/controls/listbox.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"

namespace {

constexpr int kItems = 100000;

const std::vector<std::string>& Words() {
  // The fixed seed and the single construction give both benchmarks the same strings in the same
  // order. The bounds are inclusive, so a word has 4 to 16 letters.
  static const std::vector<std::string> words = [] {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> letter(0, 51), length(4, 16);
    std::vector<std::string> out;
    out.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
      std::string w;
      const int n = length(random);
      for (int k = 0; k < n; ++k) {
        const int c = letter(random);
        // Values 0 to 25 give lower case and 26 to 51 upper case: 27 becomes 'A' + 27 - 26 = 'B'.
        // Mixed case gives the folding comparison real work.
        w.push_back(static_cast<char>(c < 26 ? 'a' + c : 'A' + c - 26));
      }
      out.push_back(std::move(w));
    }
    return out;
  }();
  return words;
}

void BM_SortedListBoxFill(benchmark::State& state) {
  platform::headless::ResetDesktop();
  platform::controls::RegisterListBoxClass();
  for (auto _ : state) {
    // The style leaves out WS_VISIBLE, so the window is created hidden. Creating and destroying it
    // falls inside the timed pass, as building and freeing the set does in the other benchmark.
    win::HWND list = win::CreateWindowEx(0, platform::controls::kListBoxClass, "", win::WS_POPUP | win::LBS_SORT, 0, 0,
                                         200, 400, nullptr, nullptr, nullptr, nullptr);
    for (const std::string& w : Words()) {
      win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(w.c_str()));
    }
    benchmark::DoNotOptimize(win::SendMessage(list, win::LB_GETCOUNT, 0, 0));
    win::DestroyWindow(list);
  }
}
BENCHMARK(BM_SortedListBoxFill)->Unit(benchmark::kMillisecond);

// Strings that differ only in case compare as equal, so neither is less than the other. The
// multiset keeps such entries side by side; a plain set would drop them and end up with fewer
// items than the list box.
struct FoldedLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return platform::controls::CompareFolded(a, b) < 0;
  }
};

void BM_MultisetFill(benchmark::State& state) {
  for (auto _ : state) {
    std::multiset<std::string, FoldedLess> set;
    for (const std::string& w : Words()) set.insert(w);
    benchmark::DoNotOptimize(set.size());
  }
}
BENCHMARK(BM_MultisetFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // List box time over multiset time, so a smaller value is better for the list box.
  const double fill = reporter.Ratio("BM_SortedListBoxFill", "BM_MultisetFill");
  if (fill > 0) std::printf("sorted list box fill / multiset inserts: %.2f (goal: 3 or less)\n", fill);
  return 0;
}
