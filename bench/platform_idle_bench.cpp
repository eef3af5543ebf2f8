// Processor time of a thread that waits for messages: a pump that has nothing to do must sleep,
// not spin. Each case waits 2 s and reports cpu_percent (processor time of the waiting thread per
// wall time); a case fails when it reaches 1 % of a core. A cross-thread SendMessage round trip
// is measured beside it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "platform/base/clock.h"
#include "platform/base/event.h"
#include "platform/base/thread.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/dispatch.h"
#include "platform/window/message_queue.h"
#include "platform/window/send_message.h"
#include "platform/window/timers.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace {

using namespace win;

constexpr DWORD kWaitMs = 2000;

double ThreadCpuSeconds() { return platform::ThreadProcessorSeconds(); }

// Runs wait() once and reports the share of a core it took.
template <class Wait>
void MeasureIdle(benchmark::State& state, Wait wait) {
  for (auto _ : state) {
    const double cpu_before = ThreadCpuSeconds();
    const auto wall_before = std::chrono::steady_clock::now();
    wait();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const double percent = 100.0 * (ThreadCpuSeconds() - cpu_before) / wall;
    state.counters["cpu_percent"] = percent;
    state.counters["wall_s"] = wall;
    if (percent >= 1.0) state.SkipWithError("the idle wait took 1 % of a core or more");
  }
}

LRESULT EchoProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) return static_cast<LRESULT>(wparam) + 1;
  return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND MakeWindow() {
  static const bool registered = [] {
    WNDCLASS c{};
    c.lpfnWndProc = &EchoProc;
    c.lpszClassName = "IdleBench";
    return RegisterClass(&c) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, "IdleBench", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                        nullptr);
}

void BM_IdleMsgWaitForMultipleObjects(benchmark::State& state) {
  HWND window = MakeWindow();
  MeasureIdle(state, [] { MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitMs, QS_ALLINPUT); });
  DestroyWindow(window);
}
BENCHMARK(BM_IdleMsgWaitForMultipleObjects)->Iterations(1)->Unit(benchmark::kMillisecond);

unsigned QuitLater(void* thread_id) {
  Sleep(kWaitMs);
  PostThreadMessage(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(thread_id)), WM_QUIT, 0, 0);
  return 0;
}

void BM_IdleGetMessageWithALongTimer(benchmark::State& state) {
  HWND window = MakeWindow();
  SetTimer(window, 1, 60000, nullptr);  // a pending timer must not make the wait spin
  MeasureIdle(state, [] {
    auto me = reinterpret_cast<void*>(static_cast<std::uintptr_t>(GetCurrentThreadId()));
    HANDLE poster = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &QuitLater, me, 0, nullptr));
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
  });
  DestroyWindow(window);
}
BENCHMARK(BM_IdleGetMessageWithALongTimer)->Iterations(1)->Unit(benchmark::kMillisecond);

std::atomic<HWND> g_pump_window{nullptr};

unsigned PumpWindowThread(void* ready) {
  g_pump_window = MakeWindow();
  SetEvent(static_cast<HANDLE>(ready));
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  return 0;
}

// The round trip of a SendMessage to a window of another thread that waits in GetMessage.
void BM_CrossThreadSendMessage(benchmark::State& state) {
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  unsigned id = 0;
  HANDLE pump =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PumpWindowThread, ready, 0, &id));
  WaitForSingleObject(ready, INFINITE);
  HWND window = g_pump_window;
  WPARAM n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(window, WM_USER, n++, 0));
  PostThreadMessage(id, WM_QUIT, 0, 0);
  WaitForSingleObject(pump, INFINITE);
  CloseHandle(pump);
  CloseHandle(ready);
}
BENCHMARK(BM_CrossThreadSendMessage);

}  // namespace

BENCHMARK_MAIN();
