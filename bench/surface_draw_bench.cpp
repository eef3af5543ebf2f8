// The Surface's drawing, each beside the anchor it is measured against, with the ratios printed:
// a brush-form rectangle (mask and brush surfaces) against FillRect of the same area; a 640 x 480
// gradient through FillSurface against pixman's linear gradient of the same size; the flood fill of
// an open 1920 x 1080 area against pixman_fill of as many pixels; and the refresh of 1,000 scattered
// 8 x 8 changed rectangles into a window's back store against one BitBlt of the whole surface.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/surface/fill_style.h"
#include "graphics/surface/surface_factory.h"
#include "graphics/surface/surface_handle.h"
#include "graphics/surface_class.h"
#include "graphics/surface_owner.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/raster_ops.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/device_context.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_styles.h"

namespace {

// Times surface drawing calls and their anchors, then prints the ratio of each pair. The drawing
// benchmarks share Setup, which prepares the graphics thread and a headless desktop once, and the
// two window benchmarks share one window from BenchWindow. Each benchmark creates its surfaces
// before the timed loop and frees them after it. main runs them all through a RatioReporter and
// only then asks it for ratios, so the names in its table must match the registered function
// names.
constexpr int kWide = 1920, kTall = 1080;

// The caller owns the handle and must delete it. The prototype only tells Create which sort of
// 32-bit surface to make, chosen by kind. The surface starts out white, so every run of a
// benchmark begins from the same pixels.
cSurfaceHandle* NewDrawingSurface(int w, int h, int kind) {
  cSurfaceHandle* prototype = nullptr;
  GetPrototypeSurface(&prototype, 32, kind, 0);
  auto* handle = new cSurfaceHandle;
  handle->Create(w, h, prototype);
  handle->Clear(0xFFFFFF);
  return handle;
}

void Setup() {
  // The library may call a benchmark function several times while it settles on an iteration
  // count. The static initialiser makes the desktop reset happen once, so a later call cannot
  // reset it under the window that BenchWindow keeps.
  static const bool done = [] {
    AttachGraphicsThread();
    platform::headless::ResetDesktop(kWide, kTall, 32);
    return true;
  }();
  (void)done;
}

void Draw_BrushRectangle(benchmark::State& state) {
  Setup();
  cSurfaceHandle* s = NewDrawingSurface(640, 480, 2);
  cSolidFill fill(0x336699), pen(0x993366);
  // The rectangle is given by its corners: (20, 20) to (420, 320) is 400 x 300, the area
  // Draw_FillRect gives as a width and height. A frame width of 0 with a null pen leaves the fill
  // alone to be timed.
  for (auto _ : state) s->DrawRectangleBrush(20, 20, 420, 320, &fill, 0, nullptr, 0, 0, 0, 0, 1);
  state.SetItemsProcessed(state.iterations() * 400 * 300);
  delete s;
}

void Draw_BrushFramedRectangle(benchmark::State& state) {
  Setup();
  cSurfaceHandle* s = NewDrawingSurface(640, 480, 2);
  cSolidFill fill(0x336699), pen(0x993366);
  // A frame width of 3 and a pen brush add the frame. The item count stays at 400 x 300, so the
  // time can be set against the plain fill.
  for (auto _ : state) s->DrawRectangleBrush(20, 20, 420, 320, &fill, 3, &pen, 0, 0, 0, 0, 1);
  state.SetItemsProcessed(state.iterations() * 400 * 300);
  delete s;
}

// The same frame and fill with gradient brushes, which are copied through a painted brush surface.
void Draw_BrushGradientFramedRectangle(benchmark::State& state) {
  Setup();
  cSurfaceHandle* s = NewDrawingSurface(640, 480, 2);
  cGradientFill fill(0x102030, 0xF0E0D0, 0, 0, 0), pen(0x0000FF, 0x00FF00, 1, 0, 0);
  for (auto _ : state) s->DrawRectangleBrush(20, 20, 420, 320, &fill, 3, &pen, 0, 0, 0, 0, 1);
  state.SetItemsProcessed(state.iterations() * 400 * 300);
  delete s;
}

void Draw_FillRect(benchmark::State& state) {
  Setup();
  cSurfaceHandle* s = NewDrawingSurface(640, 480, 2);
  for (auto _ : state) s->FillRect(20, 20, 400, 300, 0x336699);
  state.SetItemsProcessed(state.iterations() * 400 * 300);
  delete s;
}

void Draw_GradientFillSurface(benchmark::State& state) {
  Setup();
  cSurfaceHandle* s = NewDrawingSurface(640, 480, 2);
  cGradientFill gradient(0x102030, 0xF0E0D0, 0, 0, 0);
  // The gradient object is built once outside the loop; each pass paints all 640 x 480 pixels
  // again.
  for (auto _ : state) gradient.FillSurface(s, 640, 480, 1);
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  delete s;
}

void Pixman_LinearGradient(benchmark::State& state) {
  std::vector<std::uint32_t> bits(640 * 480);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, bits.data(), 640 * 4);
  pixman_point_fixed_t from{pixman_int_to_fixed(0), 0}, to{pixman_int_to_fixed(640), 0};
  // These are the colours of Draw_GradientFillSurface, whose values hold red in the lowest byte:
  // 0x102030 is red 0x30, green 0x20, blue 0x10. Each byte is doubled to fill pixman's 16-bit
  // channel, so 0x30 becomes 0x3030. The stops sit at 0 and 1 along the line from x = 0 to x =
  // 640.
  pixman_gradient_stop_t stops[2] = {{0, {0x3030, 0x2020, 0x1010, 0xFFFF}},
                                     {pixman_int_to_fixed(1), {0xD0D0, 0xE0E0, 0xF0F0, 0xFFFF}}};
  pixman_image_t* gradient = pixman_image_create_linear_gradient(&from, &to, stops, 2);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, target, 0, 0, 0, 0, 0, 0, 640, 480);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  pixman_image_unref(gradient);
  pixman_image_unref(target);
}

void Draw_FloodFill(benchmark::State& state) {
  Setup();
  cSurfaceHandle* s = NewDrawingSurface(kWide, kTall, 1);
  std::uint32_t colour = 0x010203;
  for (auto _ : state) {
    // Flips between two colours, 0x010203 and 0x0E0D0C, so that each fill meets an area of another
    // colour and has every pixel to change. With one constant colour, the second pass would find
    // the area already filled.
    colour ^= 0x0F0F0F;
    s->FloodFill(kWide / 2, kTall / 2, colour, 0, 0, 1, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kWide * kTall);
  delete s;
}

void Pixman_Fill(benchmark::State& state) {
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(kWide) * kTall);
  std::uint32_t colour = 0x010203;
  for (auto _ : state) {
    colour ^= 0x0F0F0F;
    // The stride is counted in 32-bit words here, not bytes, so it is simply the width. The colour
    // flips as in Draw_FloodFill.
    pixman_fill(bits.data(), kWide, 32, 0, 0, kWide, kTall, colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWide * kTall);
}

win::LRESULT Plain(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

win::HWND BenchWindow() {
  // The window is created on first use and kept for the whole run, so both window benchmarks draw
  // to the same target. Setup must come first, because it resets the desktop the window is created
  // on.
  static win::HWND window = [] {
    Setup();
    win::WNDCLASS plain{};
    plain.lpfnWndProc = &Plain;
    plain.lpszClassName = "BenchSurfaceOwner";
    win::RegisterClass(&plain);
    return win::CreateWindowEx(0, "BenchSurfaceOwner", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWide, kTall,
                               nullptr, nullptr, nullptr, nullptr);
  }();
  return window;
}

// Gives the surface a window to refresh into and ignores the other notifications. It lives on the
// benchmark's stack, so the surface must let go of it before the function returns.
class BenchOwner final : public CISurfaceOwner {
 public:
  win::HWND GetOwnerWindowHandle() override { return BenchWindow(); }
  void ApplyColor(win::COLORREF) override {}
  void ApplyBackColor(win::COLORREF) override {}
  void ReleaseSurface() override {}
  CIBaseClassImpl* GetOwnerObject() override { return nullptr; }
};

void Surface_RefreshScattered(benchmark::State& state) {
  BenchWindow();
  // The interpreter is given a pointer to this record, so the record is declared first and
  // outlives run->Destroy() below.
  InterpreterThreadRecord record;
  auto* run = new CInterpretor(0, &record);
  run->Initialize(nullptr, nullptr, nullptr, 0);
  auto* surface = new CISurface(*run);
  surface->CreateSurface(kWide, kTall, 32, SURFACE_FLAG_WINDOW);
  BenchOwner owner;
  surface->SetOwnerWindow(&owner);
  std::mt19937 random(7);
  std::vector<win::RECT> rects;
  while (rects.size() < 1000) {
    // Corners fall on a grid of 240 x 135 cells of 8 pixels, so two rectangles are either the same
    // cell or do not overlap. The fixed seed picks the same 1,000 cells in each run.
    const int x = static_cast<int>(random() % (kWide / 8)) * 8, y = static_cast<int>(random() % (kTall / 8)) * 8;
    const win::RECT r{x, y, x + 8, y + 8};
    bool taken = false;
    for (const win::RECT& o : rects) taken = taken || (o.left == r.left && o.top == r.top);
    // Neighbours that touch stay two rectangles; only the same cell twice would merge.
    if (!taken) rects.push_back(r);
  }
  // An untimed refresh first, so that work pending from the surface's creation does not fall into
  // the first measured pass.
  surface->Refresh();
  for (auto _ : state) {
    // Adding the rectangles is kept off the clock, and only the refresh that draws them is timed.
    // They must be added again in each pass, since the refresh before it has dealt with them.
    state.PauseTiming();
    for (const win::RECT& r : rects) surface->AddDirtyRect(r);
    state.ResumeTiming();
    surface->Refresh();
  }
  // 1,000 rectangles of 8 x 8 make 64,000 pixels a pass, about 3 % of the 2,073,600 that
  // Surface_BitBltWhole copies.
  state.SetItemsProcessed(state.iterations() * 1000 * 64);
  // Detach the owner while it still exists, then destroy the surface before the interpreter it was
  // constructed with.
  surface->SetOwnerWindow(nullptr);
  surface->Destroy();
  run->Destroy();
}

void Surface_BitBltWhole(benchmark::State& state) {
  win::HWND window = BenchWindow();
  cSurfaceHandle* s = NewDrawingSurface(kWide, kTall, 2);
  win::HDC own = s->GetDC();
  for (auto _ : state) {
    // Getting and releasing the window's DC is part of the timed pass; the surface's own DC is
    // held across the loop and released before the surface is deleted.
    win::HDC dc = win::GetDC(window);
    win::BitBlt(dc, 0, 0, kWide, kTall, own, 0, 0, win::SRCCOPY);
    win::ReleaseDC(window, dc);
  }
  s->ReleaseDC(own);
  state.SetItemsProcessed(state.iterations() * kWide * kTall);
  delete s;
}

}  // namespace

BENCHMARK(Draw_BrushRectangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw_BrushFramedRectangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw_BrushGradientFramedRectangle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw_FillRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw_GradientFillSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pixman_LinearGradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw_FloodFill)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Fill)->Unit(benchmark::kMillisecond);
BENCHMARK(Surface_RefreshScattered)->Unit(benchmark::kMillisecond);
BENCHMARK(Surface_BitBltWhole)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  // Stops before any measuring if arguments are left over that the library does not know, such as
  // a mistyped flag.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  struct Line {
    // goal is a whole printf format with exactly one %.3f for the ratio; a new row must keep to
    // that.
    const char *ours, *anchor, *goal;
  } lines[] = {
      {"Draw_BrushFramedRectangle", "Draw_FillRect",
       "brush rectangle through the mask and brush surfaces / FillRect: %.3f (goal: 4 or less)\n"},
      {"Draw_BrushGradientFramedRectangle", "Draw_FillRect",
       "the same with gradient brushes / FillRect: %.3f (goal: 4 or less)\n"},
      {"Draw_BrushRectangle", "Draw_FillRect", "brush fill without a frame (brush surface only) / FillRect: %.3f\n"},
      {"Draw_GradientFillSurface", "Pixman_LinearGradient", "gradient FillSurface / pixman linear gradient: %.3f (goal: 2 or less)\n"},
      {"Draw_FloodFill", "Pixman_Fill", "flood fill / pixman_fill: %.3f (goal: 20 or less)\n"},
      {"Surface_RefreshScattered", "Surface_BitBltWhole", "refresh of 1,000 8 x 8 rectangles / one whole BitBlt: %.3f (goal: below 1)\n"},
  };
  for (const Line& l : lines) {
    const double ratio = reporter.Ratio(l.ours, l.anchor);
    // Only a positive ratio is printed. The goals are text for the reader: a missed one does not
    // change the exit code.
    if (ratio > 0) std::printf(l.goal, ratio);
  }
  return 0;
}
