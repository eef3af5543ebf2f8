// Decoding a large PNG and a large JPEG through the player's codec (memory stream in, caller's
// 24-bit buffer out) against each library's own decode of the same bytes into the same buffer:
// libpng's simplified API and libjpeg's decompressor over a memory source. Prints the ratios; the
// goal is 1.15 or less.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "bench/ratio_reporter.h"
#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/memory_output_stream.h"
#include "player/imagefiles/filter_list.h"
#include "player/imagefiles/image_codec.h"
#include "player/imagefiles/jpeg_filter.h"
#include "player/imagefiles/png_filter.h"

// After the platform's headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

// A row takes 9000 bytes, which is already a multiple of four, so rows padded to four bytes and
// tightly packed rows coincide. The whole picture is 18,000,000 bytes.
constexpr int kWidth = 3000;
constexpr int kHeight = 2000;
constexpr int kPitch = kWidth * 3;

// Holds the packed inputs and the one output buffer that the decoders share. The buffer has its
// full size from the start, so no decoder pays for allocating it.
struct Files {
  std::vector<std::uint8_t> png, jpeg;
  std::vector<std::uint8_t> target = std::vector<std::uint8_t>(static_cast<std::size_t>(kPitch) * kHeight);
};

// A photograph-like picture: smooth gradients with a little noise, so that both formats pack it to
// realistic sizes.
const Files& TestFiles() {
  // The lambda runs once, on the first call, and later calls return the same object. Both sides of
  // each comparison therefore read identical bytes.
  static const Files files = [] {
    Files f;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(kPitch) * kHeight);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // A linear congruential step that wraps modulo 2^32 by unsigned arithmetic. The noise
        // comes from the top three bits, giving 0 to 7, because the low bits of such a generator
        // repeat after short periods. The fixed seed gives the same picture on every run.
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 29);
        std::uint8_t* p = &picture[static_cast<std::size_t>(y) * kPitch + 3 * x];
        // The mask lets a sum past 255 wrap: at x = 2999 with noise 7 it is 249 + 7 = 256, stored
        // as 0. One noise value serves all three bytes of the pixel.
        p[0] = static_cast<std::uint8_t>((x / 12 + noise) & 0xFF);
        p[1] = static_cast<std::uint8_t>((y / 8 + x / 30 + noise) & 0xFF);
        p[2] = static_cast<std::uint8_t>(((x + y) / 20 + noise) & 0xFF);
      }
    }
    CMemoryOutputStream png, jpeg;
    // The pictures are packed by the player's own filters, and the resulting bytes go to the
    // libraries' decoders as well, so neither side gets a file of its own.
    CPngFlt().WriteImage(png, picture.data(), kWidth, kHeight, 24, kPitch, nullptr, 0);
    CJpegFlt().WriteImage(jpeg, picture.data(), kWidth, kHeight, 24, kPitch, nullptr, 0);
    f.png.assign(png.Data(), png.Data() + png.Size());
    f.jpeg.assign(jpeg.Data(), jpeg.Data() + jpeg.Size());
    return f;
  }();
  return files;
}

void DecodeThroughCodec(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  // The cast gives write access to the shared target. The packed files in the same object must
  // stay untouched, since the other benchmarks decode them too.
  Files& files = const_cast<Files&>(TestFiles());
  // The filter list is set up once, outside the loop, so its cost is not part of the measured
  // decoding; the stream and the codec are made anew for each pass.
  CFltList registry;
  registry.Init(nullptr);
  for (auto _ : state) {
    CMemoryInputStream stream;
    stream.SetMemory(file.data(), static_cast<std::uint32_t>(file.size()));
    CImageCodec codec(&registry);
    // Zero means success for both calls, and the frame is read only after a successful open. The
    // codec is declared after the stream it reads, so it is destroyed first.
    if (codec.Open(&stream) != 0 ||
        codec.ReadFrame(files.target.data(), kWidth, kHeight, kPitch, 24, nullptr, nullptr) != 0) {
      // SkipWithError marks the run as failed but does not leave the loop, so the break is needed.
      state.SkipWithError("decoding failed");
      break;
    }
    codec.Close();
    benchmark::DoNotOptimize(files.target.data());
  }
  // Throughput is counted in unpacked bytes, which makes the PNG and JPEG rates comparable
  // although their files differ in size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPitch * kHeight);
}

void BM_CodecPng(benchmark::State& state) { DecodeThroughCodec(state, TestFiles().png); }
void BM_CodecJpeg(benchmark::State& state) { DecodeThroughCodec(state, TestFiles().jpeg); }

void BM_LibpngSimplified(benchmark::State& state) {
  Files& files = const_cast<Files&>(TestFiles());
  for (auto _ : state) {
    // The simplified API requires a zeroed structure with the version filled in before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, files.png.data(), files.png.size())) {
      state.SkipWithError("libpng failed");
      break;
    }
    // Reading the header sets the format to that of the file, so the wanted layout has to be
    // assigned after it and before finish_read, which converts to it: three bytes a pixel, blue
    // first.
    image.format = PNG_FORMAT_BGR;
    png_image_finish_read(&image, nullptr, files.target.data(), kPitch, nullptr);
    png_image_free(&image);
    benchmark::DoNotOptimize(files.target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPitch * kHeight);
}

void BM_LibjpegMemory(benchmark::State& state) {
  Files& files = const_cast<Files&>(TestFiles());
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the decompressor is created, because creation can
    // already report errors. The standard handler ends the process on a fatal error, so no return
    // codes are checked here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, files.jpeg.data(), files.jpeg.size());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header chooses a default output colour space, so the override has to come after
    // it, and before jpeg_start_decompress, which fixes the output format. JCS_EXT_BGR is an
    // extension of libjpeg-turbo.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      // Offers up to eight rows per call. Near the end the row count is cut and the spare pointers
      // are clamped to the last row: at scanline 1996 four rows are requested, and entries 4 to 7
      // point at row 1999 without being used. The library may deliver fewer rows than asked and
      // advances output_scanline itself, so the pointers are rebuilt each round.
      JSAMPROW rows[8];
      for (int i = 0; i < 8; ++i) {
        JDIMENSION y = info.output_scanline + i < info.output_height ? info.output_scanline + i : info.output_height - 1;
        rows[i] = files.target.data() + static_cast<std::size_t>(y) * kPitch;
      }
      jpeg_read_scanlines(&info, rows, info.output_height - info.output_scanline < 8 ? info.output_height - info.output_scanline : 8);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(files.target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPitch * kHeight);
}

BENCHMARK(BM_CodecPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegMemory)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // This call builds the picture and packs it before any benchmark starts, so that work stays out
  // of the timings.
  const Files& files = TestFiles();
  std::printf("%d x %d pixels: PNG %zu bytes, JPEG %zu bytes\n", kWidth, kHeight, files.png.size(), files.jpeg.size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A ratio is codec time over library time, so 1.15 means the codec takes 15 % longer. Nothing is
  // printed unless the ratio is positive.
  if (double r = reporter.Ratio("BM_CodecPng", "BM_LibpngSimplified"); r > 0) {
    std::printf("codec PNG / libpng simplified: %.3f (goal: 1.15 or less)\n", r);
  }
  if (double r = reporter.Ratio("BM_CodecJpeg", "BM_LibjpegMemory"); r > 0) {
    std::printf("codec JPEG / libjpeg: %.3f (goal: 1.15 or less)\n", r);
  }
  return 0;
}
