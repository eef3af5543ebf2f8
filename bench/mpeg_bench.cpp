// Decodes 240 s of 44.1 kHz stereo MPEG audio to 16-bit PCM with the player's decoder and with
// libmpg123 (its default decoder, the fastest the machine has, and its portable "generic" one) in the
// same process, from memory to memory. Prints how fast ours is against each; the goal is at least
// 0.8 of the default decoder, and anything below 200 times real time is a red flag.
//   bench/make_mpeg_bench_files.sh DIR && mpeg_bench DIR
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/foundation/file_input_stream.h"
#include "engine/foundation/memory_input_stream.h"
#include "media/sound/byte_reader.h"
#include "media/sound/mpeg_decoder.h"
#include "platform/system/path_map.h"

namespace {

// Loads one Layer III and one Layer II file into memory, then registers three runs for each: the
// player's decoder, libmpg123's default decoder and its generic one. Each iteration builds a
// decoder, drains the whole file into the shared g_pcm buffer and throws the decoder away, so
// setup counts as part of the time. The files are loaded before the runs are registered, because
// the runs hold pointers to these vectors. After the runs, main turns the reporter's time ratios
// into speed ratios.
constexpr double kSeconds = 240.0;

std::vector<std::uint8_t> g_layer3, g_layer2;
// Room for 250 s of 16-bit stereo: 44,100,000 bytes, while 240 s takes 42,336,000. The spare 10 s
// lets every 64 KiB request fit without wrapping.
std::vector<std::uint8_t> g_pcm(44100 * 2 * 2 * 250);

// Takes a host path, but the stream opens Windows-style paths, hence the conversion. False means
// that the path has no such form, the open failed or the file could not be read in full.
bool Load(const std::string& host_path, std::vector<std::uint8_t>& bytes) {
  const auto windows = win::paths::HostToWindows(host_path);
  CFileInputStream stream;
  if (!windows || stream.OpenFile(windows->c_str()) != RESULT_OK) return false;
  bytes.resize(stream.Size());
  return stream.ReadExact(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == RESULT_OK;
}

void Ours(benchmark::State& state, const std::vector<std::uint8_t>* file) {
  for (auto _ : state) {
    CMemoryInputStream stream;
    stream.SetMemory(file->data(), static_cast<std::uint32_t>(file->size()));
    cInputStreamReader reader;
    reader.Open(&stream);
    auto decoder = std::make_unique<cMpegDecoder>();
    int rate = 0, stereo = 0;
    if (decoder->Init(&reader, &rate, &stereo, true, 0, 0) != 0) {
      state.SkipWithError("not decoded");
      break;
    }
    std::size_t at = 0;
    // Asks for up to 65,536 bytes at a time until Read returns zero or less. Writing restarts at
    // the front when less than one full request would fit, so a longer signal overwrites earlier
    // PCM instead of running past the buffer.
    for (;;) {
      const std::int64_t got = decoder->Read(g_pcm.data() + at, 1 << 16);
      if (got <= 0) break;
      at += static_cast<std::size_t>(got);
      if (at + (1 << 16) > g_pcm.size()) at = 0;
    }
    benchmark::DoNotOptimize(g_pcm.data());
  }
  // Seconds of audio decoded, which kIsRate divides by the measured time: 10 iterations in 4 s
  // give 2400 / 4 = 600 times real time.
  state.counters["x real time"] = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void Library(benchmark::State& state, const std::vector<std::uint8_t>* file, const char* decoder_name) {
  mpg123_init();
  for (auto _ : state) {
    int error = 0;
    mpg123_handle* mh = mpg123_new(decoder_name, &error);
    if (mh == nullptr) {
      state.SkipWithError("no such decoder");
      break;
    }
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted output formats and allows just one, so the library has to deliver the
    // same kind of PCM that g_pcm is sized for.
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(mh);
    std::size_t done = 0, at = 0;
    // The first call hands over the whole file; the later ones pass no input and only drain what
    // the library has buffered. MPG123_NEED_MORE therefore marks the end of the signal. Other
    // results, such as the notice of a new format, keep the loop going even when done is 0.
    int result = mpg123_decode(mh, file->data(), file->size(), g_pcm.data(), 1 << 16, &done);
    for (;;) {
      at += done;
      if (at + (1 << 16) > g_pcm.size()) at = 0;
      if (result == MPG123_ERR || result == MPG123_NEED_MORE) break;
      result = mpg123_decode(mh, nullptr, 0, g_pcm.data() + at, 1 << 16, &done);
    }
    mpg123_delete(mh);
    benchmark::DoNotOptimize(g_pcm.data());
  }
  state.counters["x real time"] = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  // Goes first because it removes the benchmark flags from argv, which leaves the folder as
  // argv[1].
  benchmark::Initialize(&argc, argv);
  const std::string dir = argc > 1 ? argv[1] : "build/mpeg-bench";
  if (!Load(dir + "/signal.mp3", g_layer3) || !Load(dir + "/signal.mp2", g_layer2)) {
    std::fprintf(stderr, "mpeg_bench: run bench/make_mpeg_bench_files.sh %s first (the folder as an absolute path)\n",
                 dir.c_str());
    return 2;
  }
  benchmark::RegisterBenchmark("BM_OursLayer3", Ours, &g_layer3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Mpg123Layer3", Library, &g_layer3, nullptr)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Mpg123GenericLayer3", Library, &g_layer3, "generic")->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_OursLayer2", Ours, &g_layer2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Mpg123Layer2", Library, &g_layer2, nullptr)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Mpg123GenericLayer2", Library, &g_layer2, "generic")->Unit(benchmark::kMillisecond);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* layer : {"Layer3", "Layer2"}) {
    const std::string ours = std::string("BM_Ours") + layer;
    // Ratio compares times, so its inverse is the speed: 10 ms for ours against 8 ms gives 1.25,
    // printed as 0.80. A ratio that is not positive prints as 0.00.
    const double fastest = reporter.Ratio(ours.c_str(), (std::string("BM_Mpg123") + layer).c_str());
    const double generic = reporter.Ratio(ours.c_str(), (std::string("BM_Mpg123Generic") + layer).c_str());
    std::printf("%s: speed against libmpg123 %.2f (goal 0.8 or more), against its generic decoder %.2f\n", layer,
                fastest > 0 ? 1.0 / fastest : 0.0, generic > 0 ? 1.0 / generic : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
