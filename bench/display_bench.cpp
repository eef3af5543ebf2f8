// The window manager and the headless desktop, each beside its anchor, with the ratios printed:
// composing a desktop covered by one window (memcpy of the frame), a posted message through
// PostMessage, GetMessage and DispatchMessage (push and pop of a std::deque), a SendMessage to a
// window of another thread and back (a mutex and condition-variable ping-pong), and 60 s of run
// time under the manual clock with a 50 ms timer and a window move every 10 ms (how much faster
// than real time it runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/base/clock.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/dispatch.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/send_message.h"
#include "platform/window/timers.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_USER || message == win::WM_TIMER) return 0;
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

// Resetting the desktop forgets the classes: each benchmark registers again (a second time fails
// harmlessly).
void Register() {
  win::WNDCLASS c{};
  c.lpfnWndProc = Proc;
  c.lpszClassName = "Bench";
  win::RegisterClass(&c);
}

win::HWND MakeWindow(win::DWORD style, int x, int y, int w, int h) {
  Register();
  return win::CreateWindowEx(0, "Bench", "", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

void Drain() {
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
}

void BM_ComposeDesktop(benchmark::State& state) {
  platform::headless::ResetDesktop(kWidth, kHeight, 32);
  win::HWND w = MakeWindow(win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight);
  Drain();
  for (auto _ : state) {
    win::HDC screen = win::GetDC(nullptr);  // composes the desktop
    benchmark::DoNotOptimize(screen);
    win::ReleaseDC(nullptr, screen);
  }
  win::DestroyWindow(w);
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_ComposeDesktop)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<std::uint32_t> from(kWidth * kHeight, 0x336699), to(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_PostGetDispatch(benchmark::State& state) {
  platform::headless::ResetDesktop(kWidth, kHeight, 32);
  win::HWND w = MakeWindow(win::WS_POPUP, 0, 0, 10, 10);
  Drain();
  win::MSG m;
  for (auto _ : state) {
    win::PostMessage(w, win::WM_USER, 1, 2);
    win::GetMessage(&m, nullptr, 0, 0);
    win::DispatchMessage(&m);
  }
  win::DestroyWindow(w);
}
BENCHMARK(BM_PostGetDispatch);

void BM_DequePushPop(benchmark::State& state) {
  std::deque<win::MSG> queue;
  win::MSG m{};
  for (auto _ : state) {
    queue.push_back({nullptr, win::WM_USER, 1, 2, 0, {}});
    m = queue.front();
    queue.pop_front();
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_DequePushPop);

void BM_CrossThreadSend(benchmark::State& state) {
  platform::headless::ResetDesktop(kWidth, kHeight, 32);
  Register();
  std::mutex lock;
  std::condition_variable ready;
  win::HWND target = nullptr;
  std::thread owner([&] {
    win::HWND w = MakeWindow(win::WS_POPUP, 0, 0, 10, 10);
    {
      std::lock_guard guard(lock);
      target = w;
    }
    ready.notify_one();
    win::MSG m;
    while (win::GetMessage(&m, nullptr, 0, 0) > 0) win::DispatchMessage(&m);
    win::DestroyWindow(w);
  });
  {
    std::unique_lock guard(lock);
    ready.wait(guard, [&] { return target != nullptr; });
  }
  for (auto _ : state) benchmark::DoNotOptimize(win::SendMessage(target, win::WM_USER, 0, 0));
  win::PostThreadMessage(win::GetWindowThreadProcessId(target, nullptr), win::WM_QUIT, 0, 0);
  owner.join();
}
BENCHMARK(BM_CrossThreadSend)->UseRealTime();

void BM_ConditionPingPong(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable wake;
  int turn = 0;  // 1: the other thread answers, 2: answered, -1: stop
  std::thread other([&] {
    std::unique_lock guard(lock);
    for (;;) {
      wake.wait(guard, [&] { return turn == 1 || turn == -1; });
      if (turn == -1) return;
      turn = 2;
      wake.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock guard(lock);
    turn = 1;
    wake.notify_all();
    wake.wait(guard, [&] { return turn == 2; });
  }
  {
    std::lock_guard guard(lock);
    turn = -1;
  }
  wake.notify_all();
  other.join();
}
BENCHMARK(BM_ConditionPingPong)->UseRealTime();

// One iteration: 60 000 ms of run time in steps of 10 ms, a move each step, the timer every 50 ms.
void BM_SixtySecondsOfTimersAndMoves(benchmark::State& state) {
  platform::headless::ResetDesktop(kWidth, kHeight, 32);
  platform::ScopedManualClock clock;
  win::HWND w = MakeWindow(win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 200, 150);
  win::SetTimer(w, 1, 50, nullptr);
  Drain();
  for (auto _ : state) {
    for (int ms = 0; ms < 60000; ms += 10) {
      clock.Advance(10);
      win::SetWindowPos(w, nullptr, (ms / 10) % 400, 100, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
      Drain();
    }
  }
  win::DestroyWindow(w);
}
BENCHMARK(BM_SixtySecondsOfTimersAndMoves)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processor time of each repetition beside its wall-clock time. Both sides of the queue's
// ratio run on the calling thread alone, so their processor times leave out the moments a loaded
// machine gives to other work, which stretch the wall-clock times unevenly.
class ProcessorTimeReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        cpu_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
      }
    }
    RatioReporter::ReportRuns(runs);
  }
  // ours / anchor of the median processor times, 0 when either did not run.
  double ProcessorRatio(const char* ours, const char* anchor) const {
    const double a = MedianOf(ours), b = MedianOf(anchor);
    return a > 0 && b > 0 ? a / b : 0;
  }

 private:
  double MedianOf(const char* name) const {
    auto it = cpu_.find(name);
    if (it == cpu_.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 != 0 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ProcessorTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double compose = reporter.Ratio("BM_ComposeDesktop", "BM_FrameMemcpy");
  if (compose > 0) std::printf("compose one full-desktop window / memcpy: %.2f (goal: 1.5 or less)\n", compose);
  const double queue = reporter.Ratio("BM_PostGetDispatch", "BM_DequePushPop");
  if (queue > 0) std::printf("post, get and dispatch / deque push and pop: %.2f (goal: 5 or less)\n", queue);
  const double queue_cpu = reporter.ProcessorRatio("BM_PostGetDispatch", "BM_DequePushPop");
  if (queue_cpu > 0) std::printf("  the same by processor time: %.2f\n", queue_cpu);
  const double send = reporter.Ratio("BM_CrossThreadSend", "BM_ConditionPingPong");
  if (send > 0) std::printf("cross-thread SendMessage / condition ping-pong: %.2f (goal: 2 or less)\n", send);
  const double run_ms = reporter.Median("BM_SixtySecondsOfTimersAndMoves");  // reported in milliseconds
  if (run_ms > 0) std::printf("60 s of timers and moves: %.0fx real time (goal: 50x or more)\n", 60000.0 / run_ms);
  return 0;
}
