// The script Window, each beside its anchor in the same process, with the ratios printed:
//   BM_WindowRepaint: a 1024 x 768 Window whose whole Surface changed, through the refresh pass
//     (the changed area painted into the window), WM_PAINT of the whole client area (the Surface
//     painted again), and the composition of the desktop;
//     against BM_SurfaceMemcpy, a memcpy of the Surface's bytes.
//   BM_ReplayedMouseMoves: 10,000 mouse moves replayed on a Window, each raising OnMouseMove
//     (a counter) through the message pump and the event queue; against BM_HandlerFromScript,
//     the same handler called 10,000 times from a script loop of the same run.
// The benchmark loops run from inside the script run (System.GetOS of a probe class), where the
// Window and the handlers exist.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/compiler/class_ids.h"
#include "engine/interpreter/class_factory.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/surface/surface.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "gui/window_class.h"
#include "platform/window/device_context.h"
#include "platform/window/dispatch.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/input_injection.h"
#include "platform/window/message_queue.h"
#include "platform/window/painting.h"
#include "platform/window/window_messages.h"
#include "player/player_classes.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kMoves = 10000;

enum class Mode { kRepaint, kMemcpy, kMoves, kScriptLoop };
Mode g_mode = Mode::kRepaint;
benchmark::State* g_state = nullptr;

// Every message waiting for the run's thread, through the run's hooks as its pump hands them on.
void Pump(CInterpretor& run) {
  win::MSG message{};
  while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
    if (run.FilterMessage(&message) == 2) continue;
    win::TranslateMessage(&message);
    win::DispatchMessage(&message);
  }
}

void Repaint(CInterpretor& run, CIWindow* window) {
  CISurface* surface = window->GetSurface();
  const win::HWND handle = window->GetWindowHandle();
  for (auto _ : *g_state) {
    surface->MarkAllDirty();
    run.RefreshAll();
    // The window's own repaint of the whole client area as well.
    win::InvalidateRect(handle, nullptr, win::FALSE);
    Pump(run);
    win::HDC screen = win::GetDC(nullptr);  // composes the desktop
    benchmark::DoNotOptimize(screen);
    win::ReleaseDC(nullptr, screen);
  }
  g_state->SetBytesProcessed(g_state->iterations() * kWidth * kHeight * 4);
}

void CopySurface(CIWindow* window) {
  cSurface* surface = window->GetSurface()->GetPixels()->GetSurface();
  const std::size_t bytes = static_cast<std::size_t>(surface->Pitch()) * static_cast<std::size_t>(surface->Height());
  std::vector<std::uint8_t> to(bytes);
  const void* from = surface->Lock();
  if (from == nullptr) {
    g_state->SkipWithError("the Surface does not lock");
    return;
  }
  for (auto _ : *g_state) {
    std::memcpy(to.data(), from, bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  surface->Unlock();
  g_state->SetBytesProcessed(g_state->iterations() * static_cast<std::int64_t>(bytes));
}

void ReplayMoves(CInterpretor& run, CIWindow* window) {
  const win::HWND handle = window->GetWindowHandle();
  for (auto _ : *g_state) {
    for (int i = 0; i < kMoves; ++i) {
      platform::InjectMouseMove(handle, 10 + (i & 63), 10 + ((i >> 6) & 63));
      Pump(run);
      run.RunPendingEvent();
    }
  }
  g_state->SetItemsProcessed(g_state->iterations() * kMoves);
}

void LoopInScript(CInterpretor& run, const BlockRecord* loop) {
  for (auto _ : *g_state) {
    run.QueueEvent(loop);
    run.RunPendingEvent();
  }
  g_state->SetItemsProcessed(g_state->iterations() * kMoves);
}

class CWindowBench final : public CIBaseClassImpl {
 public:
  CWindowBench(CInterpretor& run, const ClassDescriptor* descriptor)
      : CIBaseClassImpl(run.Services(), descriptor, true), run_(run) {}
  void Destroy() override { DestroyPlainObject(); }
  bool IsAlive() override { return true; }
  void CallMember(std::int32_t) override {
    auto* window = dynamic_cast<CIWindow*>(run_.GetArgument(0)->GetObject());
    if (window == nullptr || window->GetSurface() == nullptr) {
      g_state->SkipWithError("no Window");
      return;
    }
    Pump(run_);
    switch (g_mode) {
      case Mode::kRepaint: Repaint(run_, window); break;
      case Mode::kMemcpy: CopySurface(window); break;
      case Mode::kMoves: ReplayMoves(run_, window); break;
      case Mode::kScriptLoop: LoopInScript(run_, run_.GetArgument(1)->GetFunction()); break;
    }
  }

 private:
  CInterpretor& run_;
};

void RunInScript(benchmark::State& state, Mode mode) {
  RegisterPlayerClasses();
  ScriptClassEntry entry;
  entry.create = [](CInterpretor& run, const ClassDescriptor* d) -> CIBaseClassImpl* {
    return new (std::nothrow) CWindowBench(run, d);
  };
  RegisterScriptClass(kClassSystem, entry);
  g_mode = mode;
  g_state = &state;
  InterpreterThreadRecord record;
  record.allClassesFlag = 1;
  auto* run = new CInterpretor(0, &record);
  if (run->Initialize(nullptr, nullptr, nullptr, 0)) {
    CTokenInfos receiver;
    run->AddHostSource("bench.src",
                       "moves = 0;\n"
                       "Function Moved(w, x, y, b) { moves = moves + 1; }\n"
                       "Function Loop() { For (i = 0; i < 10000; i++) { Moved(w, i, i, 0); } }\n"
                       "w = New Window(1024, 768, 0, 0, Window.GAME, 0x336699);\n"
                       "w.OnMouseMove = Moved;\n"
                       "System.GetOS(w, Loop);\n");
    if (!run->CompileAndRun(receiver, 0, nullptr, 1)) state.SkipWithError("the script failed");
  } else {
    state.SkipWithError("the run did not start");
  }
  run->Destroy();
  UnregisterScriptClass(kClassSystem);
}

void BM_WindowRepaint(benchmark::State& state) { RunInScript(state, Mode::kRepaint); }
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMicrosecond);

void BM_SurfaceMemcpy(benchmark::State& state) { RunInScript(state, Mode::kMemcpy); }
BENCHMARK(BM_SurfaceMemcpy)->Unit(benchmark::kMicrosecond);

void BM_ReplayedMouseMoves(benchmark::State& state) { RunInScript(state, Mode::kMoves); }
BENCHMARK(BM_ReplayedMouseMoves)->Unit(benchmark::kMillisecond);

void BM_HandlerFromScript(benchmark::State& state) { RunInScript(state, Mode::kScriptLoop); }
BENCHMARK(BM_HandlerFromScript)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // One desktop and one script thread for every run: the window classes are registered once.
  platform::headless::ResetDesktop(kWidth, kHeight, 32);
  RegisterPlayerClasses();
  InitScriptThread();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ExitScriptThread();
  const double repaint = reporter.Ratio("BM_WindowRepaint", "BM_SurfaceMemcpy");
  if (repaint > 0) std::printf("full repaint of a 1024x768 Window / memcpy of its Surface: %.2f (goal: 3 or less)\n", repaint);
  const double moves = reporter.Ratio("BM_ReplayedMouseMoves", "BM_HandlerFromScript");
  if (moves > 0) std::printf("10,000 replayed mouse moves / the handler called from a script loop: %.2f (goal: 3 or less)\n", moves);
  return 0;
}
