// Inflating a 50 MB stream through InflateStream (memory stream in, caller's fixed block out, as
// the container and bank readers use it) against zlib's uncompress of the same bytes into the
// same block. Prints the ratio of the two; the goal is 1.2 or less.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/foundation/memory_input_stream.h"
#include "engine/foundation/memory_output_stream.h"
#include "engine/foundation/zlib_transfer.h"

namespace {

// 50 * 1024 * 1024 = 52,428,800 bytes, well within the 32-bit sizes used further down.
constexpr std::size_t kUnpackedSize = 50u * 1024 * 1024;

// The original text, its packed form and the block that both inflaters write into. Sharing one
// block keeps the memory they touch the same.
struct Data {
  std::vector<std::uint8_t> unpacked;
  std::vector<std::uint8_t> packed;
  std::vector<std::uint8_t> target;
};

// Text-like bytes that pack to roughly a third: words from a small vocabulary with some noise.
const Data& TestData() {
  static const Data data = [] {
    Data d;
    d.unpacked.resize(kUnpackedSize);
    static const char* const words[] = {"sprite ", "window ", "surface ", "sound ", "bank ", "element ",
                                        "script ", "value ", "0x4000 ", "frame ", "palette ", "module "};
    std::uint32_t seed = 12345;
    std::size_t i = 0;
    while (i < kUnpackedSize) {
      // About one step in sixteen has its top four bits all zero and emits a single arbitrary
      // byte; the others pick a word. Both choices use the upper half of the value, as the low
      // bits of this generator have short periods.
      seed = seed * 1103515245u + 12345u;
      if ((seed >> 28) == 0) {
        d.unpacked[i++] = static_cast<std::uint8_t>(seed >> 16);
        continue;
      }
      // The second condition cuts the last word short where the block ends, so exactly
      // kUnpackedSize bytes are written and none past the end.
      for (const char* w = words[(seed >> 16) % 12]; *w != '\0' && i < kUnpackedSize; ++w) {
        d.unpacked[i++] = static_cast<std::uint8_t>(*w);
      }
    }
    // compress2 takes the capacity in packed_size and replaces it with the length it produced.
    // compressBound gives the worst case, so the buffer is large enough whatever the text. The
    // second resize trims the vector, since both benchmarks pass its size as the length of the
    // stream.
    uLongf packed_size = compressBound(kUnpackedSize);
    d.packed.resize(packed_size);
    if (compress2(d.packed.data(), &packed_size, d.unpacked.data(), kUnpackedSize, 6) != Z_OK) std::abort();
    d.packed.resize(packed_size);
    // Resizing fills the block with zeros, so its pages have been touched before the first timed
    // pass.
    d.target.resize(kUnpackedSize);
    return d;
  }();
  return data;
}

void BM_InflateStream(benchmark::State& state) {
  const Data& data = TestData();
  auto* target = const_cast<std::uint8_t*>(data.target.data());
  for (auto _ : state) {
    // Fresh stream objects for each pass make reading and writing start at the beginning again;
    // their construction is a small part of the measured time.
    CMemoryInputStream source;
    source.SetMemory(data.packed.data(), static_cast<std::uint32_t>(data.packed.size()));
    CMemoryOutputStream destination;
    destination.SetBuffer(target, kUnpackedSize);
    // The size is checked beside the result, so that a stream which ends early but reports success
    // still fails the benchmark.
    if (InflateStream(&destination, &source, ZLIB_WHOLE_SOURCE) != RESULT_OK ||
        destination.Size() != kUnpackedSize) {
      state.SkipWithError("InflateStream failed");
      break;
    }
    // Passing the last byte to the benchmark library makes the output count as used.
    benchmark::DoNotOptimize(target[kUnpackedSize - 1]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUnpackedSize));
}
BENCHMARK(BM_InflateStream)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
  const Data& data = TestData();
  auto* target = const_cast<std::uint8_t*>(data.target.data());
  for (auto _ : state) {
    // Must be reset inside the loop: uncompress reads it as the capacity of the target and
    // overwrites it with the number of bytes written.
    uLongf size = kUnpackedSize;
    if (uncompress(target, &size, data.packed.data(), data.packed.size()) != Z_OK || size != kUnpackedSize) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(target[kUnpackedSize - 1]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUnpackedSize));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Generates and packs the text before the runs start; the printed sizes show how well it packed.
  const Data& data = TestData();
  std::printf("unpacked %zu bytes, packed %zu bytes\n", data.unpacked.size(), data.packed.size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // InflateStream's time over that of uncompress: 1.2 would mean a fifth more time for the same
  // bytes.
  const double ratio = reporter.Ratio("BM_InflateStream", "BM_ZlibUncompress");
  if (ratio > 0) std::printf("InflateStream / uncompress: %.3f (goal: 1.2 or less)\n", ratio);
  return 0;
}
