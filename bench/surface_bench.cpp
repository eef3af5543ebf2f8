// Blits, stretches and rotations of 1920 x 1080 x 32 surfaces, each beside pixman's nearest operation.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <random>

#include "graphics/surface/memory_surface.h"
#include "graphics/surface/pixel_ops.h"

namespace {

// Times surface operations on full-size noise and, for all but the transparent copy, pixman doing
// comparable work on equal pixels. Noise makes the surfaces, Wrap lends their memory to pixman,
// and Report turns iterations into pixel and byte rates. Setup stays outside the timed loops, so
// only the drawing call and a memory clobber are measured. The destination is not refilled between
// passes, so each pass draws over the result of the one before.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;

// A fixed seed gives the same pixels on every call, so both sides of a pair start from equal data.
// With holes, the surface is split into 16 x 16 cells and every third diagonal of cells is zero:
// at x = 40, y = 16 the sum is 2 + 1 = 3, so the pixel is 0. The mask keeps the top byte clear
// elsewhere.
std::unique_ptr<cSurface> Noise(int w, int h, unsigned seed, bool holes) {
  std::unique_ptr<cSurface> s(NewMemorySurface(w, h, 32));
  std::mt19937 random(seed);
  const BitmapDesc& d = s->Desc();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(d.Row(y));
    for (int x = 0; x < w; ++x) row[x] = (holes && (x / 16 + y / 16) % 3 == 0) ? 0 : (random() & 0xFFFFFF);
  }
  return s;
}

// A pixman image over the pixels of a surface.
pixman_image_t* Wrap(cSurface* s) {
  const BitmapDesc& d = s->Desc();
  // pixman works directly in this memory and does not copy it, so the surface must outlive the
  // image. It expects the stride in bytes. The x8 format ignores the top byte and treats each
  // pixel as opaque, which is why the zero top byte from Noise does no harm.
  return pixman_image_create_bits(PIXMAN_x8r8g8b8, d.width, d.height, reinterpret_cast<std::uint32_t*>(d.topRow),
                                  d.pitch);
}

// Call it after the timed loop, when the iteration count is final. One full surface is 2,073,600
// pixels, or 8,294,400 bytes at four bytes each.
void Report(benchmark::State& state, std::int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * pixels * 4);
}

void BlitBench(benchmark::State& state, int transparent, int type, std::uint32_t parameter) {
  auto src = Noise(kWidth, kHeight, 1, transparent != 0);
  auto dst = Noise(kWidth, kHeight, 2, false);
  for (auto _ : state) {
    src->BlitTo(dst.get(), 0, 0, 0, 0, kWidth, kHeight, transparent, type, parameter, 0);
    benchmark::ClobberMemory();
  }
  Report(state, kPixels);
}

void Surface_Copy(benchmark::State& state) { BlitBench(state, 0, DRAW_COPY, 0); }
void Surface_TransparentCopy(benchmark::State& state) { BlitBench(state, 1, DRAW_COPY, 0); }
void Surface_Blend(benchmark::State& state) { BlitBench(state, 0, DRAW_BLEND, 64); }
void Surface_Add(benchmark::State& state) { BlitBench(state, 0, DRAW_ADD, 0); }

// A negative maskAlpha means no mask, as for copy and add.
void PixmanComposite(benchmark::State& state, pixman_op_t op, int maskAlpha) {
  auto src = Noise(kWidth, kHeight, 1, false);
  auto dst = Noise(kWidth, kHeight, 2, false);
  pixman_image_t* s = Wrap(src.get());
  pixman_image_t* d = Wrap(dst.get());
  pixman_image_t* mask = nullptr;
  if (maskAlpha >= 0) {
    // Widens 8 bits to pixman's 16-bit channels: 0x80 x 0x101 = 0x8080, and 0xFF would give 0xFFFF
    // exactly. Only the alpha matters in a mask used this way.
    const pixman_color_t colour{0, 0, 0, static_cast<std::uint16_t>(maskAlpha * 0x101)};
    mask = pixman_image_create_solid_fill(&colour);
  }
  for (auto _ : state) {
    pixman_image_composite32(op, s, mask, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  // The images go before the surfaces whose pixels they borrow, which the unique_ptrs free on
  // return. The mask may be null, and unref must not be given null.
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(s);
  pixman_image_unref(d);
  Report(state, kPixels);
}

void Pixman_Copy(benchmark::State& state) { PixmanComposite(state, PIXMAN_OP_SRC, -1); }
// dst = src x a + dst x (1 - a): the blend with a constant weight.
void Pixman_Blend(benchmark::State& state) { PixmanComposite(state, PIXMAN_OP_OVER, 0x80); }
void Pixman_Add(benchmark::State& state) { PixmanComposite(state, PIXMAN_OP_ADD, -1); }

// The arguments are filter, destination width and destination height, in the order Pixman_Stretch
// reads them.
void Surface_Stretch(benchmark::State& state) {
  const int filter = static_cast<int>(state.range(0));
  const int dw = static_cast<int>(state.range(1)), dh = static_cast<int>(state.range(2));
  auto src = Noise(kWidth, kHeight, 1, false);
  auto dst = Noise(dw, dh, 2, false);
  for (auto _ : state) {
    src->StretchTo(dst.get(), 0, 0, dw, dh, 0, 0, kWidth, kHeight, 0, DRAW_COPY, 0, filter);
    benchmark::ClobberMemory();
  }
  // Rates count destination pixels, so 1280 x 720 reports 921,600 per pass though the source is
  // always full size.
  Report(state, std::int64_t{dw} * dh);
}

void PixmanTransformed(benchmark::State& state, int dw, int dh, const pixman_transform_t& t, pixman_filter_t filter) {
  auto src = Noise(kWidth, kHeight, 1, false);
  auto dst = Noise(dw, dh, 2, false);
  pixman_image_t* s = Wrap(src.get());
  pixman_image_t* d = Wrap(dst.get());
  // pixman's transform maps destination positions to source positions, the inverse of how the
  // picture appears to move.
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, filter, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, dw, dh);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  Report(state, std::int64_t{dw} * dh);
}

void Pixman_Stretch(benchmark::State& state) {
  const int dw = static_cast<int>(state.range(1)), dh = static_cast<int>(state.range(2));
  pixman_transform_t t;
  // Shrinking to 1280 wide steps 1920 / 1280 = 1.5 source pixels per destination pixel; growing to
  // 2560 steps 0.75. Both are exact in 16.16 fixed point.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(kWidth) / dw),
                              pixman_double_to_fixed(static_cast<double>(kHeight) / dh));
  PixmanTransformed(state, dw, dh, t, state.range(0) ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST);
}

void Surface_Rotate45(benchmark::State& state) {
  auto src = Noise(kWidth, kHeight, 1, false);
  auto dst = Noise(kWidth, kHeight, 2, false);
  for (auto _ : state) {
    src->RotateTo(dst.get(), 45, static_cast<int>(state.range(0)), 0);
    benchmark::ClobberMemory();
  }
  Report(state, kPixels);
}

void Pixman_Rotate45(benchmark::State& state) {
  // Destination to source: move the centre to the origin, turn, move back.
  pixman_transform_t t;
  pixman_transform_init_translate(&t, pixman_int_to_fixed(-kWidth / 2), pixman_int_to_fixed(-kHeight / 2));
  // The sine and cosine of 45 degrees are equal, so one value serves for both.
  const pixman_fixed_t c = pixman_double_to_fixed(0.7071067811865476);
  pixman_transform_rotate(&t, nullptr, c, c);
  // Each call appends its step after those already in t, so the order matters. The centre (960,
  // 540) goes to (0, 0), stays there in the turn and returns to itself, while the corner (0, 0)
  // lands near (663, -521), outside the source.
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(kWidth / 2), pixman_int_to_fixed(kHeight / 2));
  PixmanTransformed(state, kWidth, kHeight, t, state.range(0) ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST);
}

}  // namespace

BENCHMARK(Surface_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(Surface_TransparentCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(Surface_Blend)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Blend)->Unit(benchmark::kMillisecond);
BENCHMARK(Surface_Add)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Add)->Unit(benchmark::kMillisecond);
// Both stretch lists must stay the same, or the pair no longer compares equal work.
BENCHMARK(Surface_Stretch)->Args({0, 1280, 720})->Args({0, 2560, 1440})->Args({1, 1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Stretch)->Args({0, 1280, 720})->Args({0, 2560, 1440})->Args({1, 1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(Surface_Rotate45)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_Rotate45)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
