// BitBlt, StretchBlt and FillRect of the GDI layer on 1920 x 1080 x 32 DIB sections, each beside
// the anchor it is measured against (memcpy of the same rows, pixman), with the ratios printed.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/regions.h"

namespace {

// The unclipped benchmarks here cover this full area each pass, 1920 * 1080 = 2,073,600 pixels, so
// their times can be divided by each other directly. kPixels starts from a 64-bit value so that
// later products with iteration counts stay in 64 bits.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;

// A top-down 32-bit DIB section in a memory DC, filled with noise.
struct Section {
  // The negative height makes row 0 the first row in memory, so pixel (x, y) is bits[y * width +
  // x]. The memcpy and pixman anchors address the memory that way; a bottom-up bitmap would break
  // the match with the GDI coordinates.
  Section(int w, int h, unsigned seed) : width(w), height(h) {
    win::BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = -h;
    header.biPlanes = 1;
    header.biBitCount = 32;
    dc = win::CreateCompatibleDC(nullptr);
    void* b = nullptr;
    // A 32-bit uncompressed bitmap needs no colour table, so the bare header can stand in for a
    // whole BITMAPINFO.
    bitmap = win::CreateDIBSection(dc, reinterpret_cast<const win::BITMAPINFO*>(&header), win::DIB_RGB_COLORS, &b,
                                   nullptr, 0);
    bits = static_cast<std::uint32_t*>(b);
    old = win::SelectObject(dc, bitmap);
    std::mt19937 random(seed);
    // The mask clears the top byte, which is the unused x of x8r8g8b8, and leaves noise in the
    // three colour bytes.
    for (std::int64_t i = 0; i < std::int64_t{w} * h; ++i) bits[i] = random() & 0xFFFFFF;
  }
  // The order matters: GDI does not delete a bitmap that is still selected into a device context,
  // so the previous object goes back in first.
  ~Section() {
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  // Gives pixman a view of the same pixels without copying them. The caller must unref the image,
  // and the Section must outlive it. The stride is in bytes here, 1920 * 4 = 7680 for the full
  // size.
  pixman_image_t* Wrap() const {
    return pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, bits, width * 4);
  }
  int width, height;
  win::HDC dc = nullptr;
  win::HBITMAP bitmap = nullptr;
  win::HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;
};

// Built on first use and then shared by the benchmarks, so a benchmark that changes the state of
// one of these device contexts has to restore it before it returns.
Section& Source() {
  static Section s(kWidth, kHeight, 1);
  return s;
}
Section& Destination() {
  static Section s(kWidth, kHeight, 2);
  return s;
}
Section& HalfSource() {
  static Section s(kWidth / 2, kHeight / 2, 3);
  return s;
}

// Takes the pixels written per pass, not those read, so a stretch from the half-size source is
// counted by its destination. At four bytes each, a full pass is 8,294,400 bytes.
void Report(benchmark::State& state, std::int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * pixels * 4);
}

// Shared body of the BitBlt benchmarks, which differ just in the raster operation. The brush is
// selected for operations that read the pattern; SRCCOPY and SRCINVERT ignore it.
void Blit(benchmark::State& state, win::DWORD rop) {
  Section &s = Source(), &d = Destination();
  win::HBRUSH brush = win::CreateSolidBrush(win::RGB(0x5A, 0xA5, 0x3C));
  win::HGDIOBJ old = win::SelectObject(d.dc, brush);
  for (auto _ : state) {
    win::BitBlt(d.dc, 0, 0, kWidth, kHeight, s.dc, 0, 0, rop);
    // Makes the compiler treat memory as read here, so that the pixel writes of a pass cannot be
    // dropped or merged with the next.
    benchmark::ClobberMemory();
  }
  // The brush must leave the shared device context before it is deleted, and later benchmarks must
  // not find it there.
  win::SelectObject(d.dc, old);
  win::DeleteObject(brush);
  Report(state, kPixels);
}

void Gdi_BitBltCopy(benchmark::State& state) { Blit(state, win::SRCCOPY); }
void Gdi_BitBltSrcInvert(benchmark::State& state) { Blit(state, win::SRCINVERT); }
// An operation without a named code: (D XOR (P AND (S XOR D))).
void Gdi_BitBltUnnamed(benchmark::State& state) { Blit(state, 0x00B80000); }

void Memcpy_Rows(benchmark::State& state) {
  Section &s = Source(), &d = Destination();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      // The offset counts 32-bit pixels while the length counts bytes: row 2 starts at element
      // 3840 and 7680 bytes are copied.
      std::memcpy(d.bits + std::int64_t{y} * kWidth, s.bits + std::int64_t{y} * kWidth, kWidth * 4);
    }
    benchmark::ClobberMemory();
  }
  Report(state, kPixels);
}

void Pixman_Copy(benchmark::State& state) {
  pixman_image_t* s = Source().Wrap();
  pixman_image_t* d = Destination().Wrap();
  for (auto _ : state) {
    // PIXMAN_OP_SRC replaces the destination without blending, and the null mask leaves the whole
    // rectangle in play, which makes this the counterpart of SRCCOPY.
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  Report(state, kPixels);
}

void Gdi_BitBltFourRectClip(benchmark::State& state) {
  Section &s = Source(), &d = Destination();
  // Four rectangles with thin gaps between them, so that they stay four.
  const int cx = kWidth / 2, cy = kHeight / 2;
  // With cx = 960 and cy = 540 the left rectangles end at x = 958 and the right ones start at 962,
  // leaving a gap of four pixels; the rows have the same gap. Rectangles that touched could be
  // merged by the region code into fewer, and the clipping cost would no longer be that of four.
  win::HRGN clip = win::CreateRectRgn(0, 0, cx - 2, cy - 2);
  const win::RECT others[3] = {{cx + 2, 0, kWidth, cy - 2}, {0, cy + 2, cx - 2, kHeight}, {cx + 2, cy + 2, kWidth, kHeight}};
  for (const win::RECT& r : others) {
    win::HRGN part = win::CreateRectRgnIndirect(&r);
    // The region is both a source and the target, so it grows by one rectangle per round, and the
    // temporary part can be deleted straight away.
    win::CombineRgn(clip, clip, part, win::RGN_OR);
    win::DeleteObject(part);
  }
  win::SelectClipRgn(d.dc, clip);
  for (auto _ : state) {
    win::BitBlt(d.dc, 0, 0, kWidth, kHeight, s.dc, 0, 0, win::SRCCOPY);
    benchmark::ClobberMemory();
  }
  // A null region removes the clip. Without this the destination, which is shared, would stay
  // clipped for the benchmarks that follow.
  win::SelectClipRgn(d.dc, nullptr);
  win::DeleteObject(clip);
  Report(state, kPixels);
}

void Gdi_StretchBlt2x(benchmark::State& state) {
  Section &s = HalfSource(), &d = Destination();
  for (auto _ : state) {
    win::StretchBlt(d.dc, 0, 0, kWidth, kHeight, s.dc, 0, 0, kWidth / 2, kHeight / 2, win::SRCCOPY);
    benchmark::ClobberMemory();
  }
  Report(state, kPixels);
}

void Pixman_Stretch2x(benchmark::State& state) {
  pixman_image_t* s = HalfSource().Wrap();
  pixman_image_t* d = Destination().Wrap();
  pixman_transform_t t;
  // A pixman transform maps destination coordinates back to the source, so doubling the size takes
  // a scale of 0.5: destination column 100 reads source column 50.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(s, &t);
  // Nearest sampling repeats source pixels as a plain doubling does; a filter that interpolates
  // would do more work per pixel. Transform and filter belong to this wrapper, not to the Section,
  // and go away with the unref.
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  Report(state, kPixels);
}

void Gdi_FillRect(benchmark::State& state) {
  Section& d = Destination();
  win::HBRUSH brush = win::CreateSolidBrush(win::RGB(1, 2, 3));
  const win::RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    win::FillRect(d.dc, &all, brush);
    benchmark::ClobberMemory();
  }
  win::DeleteObject(brush);
  Report(state, kPixels);
}

void Pixman_Fill(benchmark::State& state) {
  Section& d = Destination();
  for (auto _ : state) {
    // The stride is in 32-bit words here, unlike the byte stride in Wrap. The value 0x00010203 is
    // the pixel form of RGB(1, 2, 3), red in the third byte, so both fills write the same colour.
    pixman_fill(d.bits, kWidth, 32, 0, 0, kWidth, kHeight, 0x00010203);
    benchmark::ClobberMemory();
  }
  Report(state, kPixels);
}

}  // namespace

BENCHMARK(Gdi_BitBltCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy_Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(Gdi_BitBltSrcInvert)->Unit(benchmark::kMillisecond);
BENCHMARK(Gdi_BitBltUnnamed)->Unit(benchmark::kMillisecond);
BENCHMARK(Gdi_BitBltFourRectClip)->Unit(benchmark::kMillisecond);
BENCHMARK(Gdi_StretchBlt2x)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Stretch2x)->Unit(benchmark::kMillisecond);
BENCHMARK(Gdi_FillRect)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Fill)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Each goal text is used as the printf format, so it must hold exactly one conversion for a
  // double. The names must match the registered benchmarks; the last row uses another GDI
  // benchmark as its anchor to isolate the cost of clipping.
  struct Line {
    const char *ours, *anchor, *goal;
  } lines[] = {
      {"Gdi_BitBltCopy", "Memcpy_Rows", "BitBlt SRCCOPY / memcpy: %.3f (goal: 1.2 or less)\n"},
      {"Gdi_BitBltCopy", "Pixman_Copy", "BitBlt SRCCOPY / pixman SRC: %.3f\n"},
      {"Gdi_BitBltSrcInvert", "Memcpy_Rows", "BitBlt SRCINVERT / memcpy: %.3f (goal: 2 or less)\n"},
      {"Gdi_BitBltUnnamed", "Memcpy_Rows", "BitBlt 0x00B80000 / memcpy: %.3f (goal: 2 or less)\n"},
      {"Gdi_StretchBlt2x", "Pixman_Stretch2x", "StretchBlt 2x / pixman nearest: %.3f (goal: 1 or less)\n"},
      {"Gdi_FillRect", "Pixman_Fill", "FillRect / pixman_fill: %.3f (goal: 1 or less)\n"},
      {"Gdi_BitBltFourRectClip", "Gdi_BitBltCopy", "BitBlt through four clip rectangles / unclipped: %.3f (goal: 1.3 or less)\n"},
  };
  for (const Line& l : lines) {
    const double ratio = reporter.Ratio(l.ours, l.anchor);
    if (ratio > 0) std::printf(l.goal, ratio);
  }
  return 0;
}
