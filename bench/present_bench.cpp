// Presenting a window's back store on the SDL display: a whole 1024 x 768 x 32 frame through the
// display's path (the touched area copied into the window's streaming texture under the store's
// lock, then rendered and presented) beside a plain SDL loop (SDL_UpdateTexture, SDL_RenderCopy,
// SDL_RenderPresent of the same frame), and one touched 100 x 100 rectangle beside the whole frame.
// SDL's dummy video driver (or whichever SDL_VIDEODRIVER names) keeps it off the screen.
//
// host-baseline: the plain SDL loop it compares with calls SDL directly.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/window/device_context.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/window_styles.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

platform::display::sdl::SdlDisplay* g_display = nullptr;
win::HWND g_window = nullptr;
win::HDC g_source = nullptr;

// Draws the source into the window (not timed): the store is touched over the area.
void Touch(int width, int height) {
  win::HDC dc = win::GetDC(g_window);
  win::BitBlt(dc, 0, 0, width, height, g_source, 0, 0, win::SRCCOPY);
  win::ReleaseDC(g_window, dc);
}

void Ours_FullFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Touch(kWidth, kHeight);
    state.ResumeTiming();
    g_display->PresentAll();
  }
}

void Ours_DirtyRect100(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Touch(100, 100);
    state.ResumeTiming();
    g_display->PresentAll();
  }
}

void Sdl_PlainLoop(benchmark::State& state) {
  SDL_Window* window = SDL_CreateWindow("plain", 0, 0, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                      kWidth, kHeight)
                                  : nullptr;
  if (!texture) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight, 0x336699);
  for (auto _ : state) {
    SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}

BENCHMARK(Ours_FullFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_DirtyRect100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sdl_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string reason;
  std::unique_ptr<platform::display::sdl::SdlDisplay> display = platform::display::sdl::SdlDisplay::Open(&reason);
  if (!display) {
    std::fprintf(stderr, "present_bench: no display: %s\n", reason.c_str());
    return 1;
  }
  g_display = display.get();
  win::WNDCLASS c{};
  c.lpfnWndProc = &win::DefWindowProc;
  c.lpszClassName = "BenchWindow";
  win::RegisterClass(&c);
  g_window = win::CreateWindowEx(0, "BenchWindow", "bench", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                 nullptr, nullptr, nullptr, nullptr);
  win::HDC screen = win::GetDC(g_window);
  g_source = win::CreateCompatibleDC(screen);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, kWidth, kHeight);
  win::HGDIOBJ old = win::SelectObject(g_source, bitmap);
  win::ReleaseDC(g_window, screen);
  // The SDL window follows the layer's.
  display->Pump();
  display->PresentAll();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double ratio = reporter.Ratio("Ours_FullFrame", "Sdl_PlainLoop");
  if (ratio > 0) std::printf("full frame, display / plain SDL loop: %.3f (goal: 1.15 or less)\n", ratio);
  ratio = reporter.Ratio("Ours_FullFrame", "Ours_DirtyRect100");
  if (ratio > 0) std::printf("full frame / one 100 x 100 touched rectangle: %.1f (goal: 5 or more)\n", ratio);

  win::SelectObject(g_source, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(g_source);
  win::DestroyWindow(g_window);
  return 0;
}
