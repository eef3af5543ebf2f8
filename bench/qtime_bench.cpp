// Frames per second of a movie playing into a 32-bit GWorld (each frame decoded, drawn into the
// GWorld by MoviesTask and its pixels copied out as the refresh copies them into a Surface),
// against `ffmpeg -threads 1 -benchmark -i F -f null -` on the same file. The goal is at least 0.7x.
// host-baseline: the ffmpeg program run through the C library, the baseline of the comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/media/gworld.h"
#include "platform/media/movie_engine.h"
#include "platform/system/path_map.h"
#include "platform/system/scratch_folder.h"

namespace {

// Times two ways of decoding one generated 150-frame movie: inside this process through the qt
// calls, frame by frame into a pixel buffer, and by running the ffmpeg program. Both benchmarks
// take the movie from a single Files object, built on first use, and skip with an error when
// ffmpeg could not write it. RatioReporter gathers their times under the function names, and main
// prints the ratio after the last repetition.
constexpr int kWidth = 640, kHeight = 480, kFrames = 150;

struct Files {
  win::paths::ScratchFolder folder;
  std::string windows;
  std::string host;
  bool ready = false;
  Files() {
    windows = folder.PathOf("bench.mov");
    // The movie library opens the file by its Windows path, while the ffmpeg command line needs
    // the host path of the same file.
    win::paths::HostPath h;
    win::paths::ResolveToHost(windows, h);
    host = h.path;
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x480:rate=30 -frames:v " +
                                std::to_string(kFrames) + " -c:v mpeg4 -q:v 4 " + host;
    ready = std::system(command.c_str()) == 0;
  }
};

// The function static encodes the movie on the first call, before a timed loop starts, and later
// repetitions of both benchmarks reuse it.
Files& BenchFiles() {
  static Files files;
  return files;
}

void BM_MovieIntoGWorld(benchmark::State& state) {
  Files& files = BenchFiles();
  if (!files.ready) return state.SkipWithError("ffmpeg could not make the movie");
  qt::InitializeQTML(0);
  qt::EnterMovies();
  // FSMakeFSSpec takes a Pascal string: a length byte, then the characters without a terminator.
  // The path therefore has to fit in 255 characters.
  unsigned char name[256];
  name[0] = static_cast<unsigned char>(files.windows.size());
  std::memcpy(name + 1, files.windows.data(), files.windows.size());
  qt::FSSpec spec{};
  qt::FSMakeFSSpec(0, 0, name, &spec);
  std::int16_t file = 0;
  qt::Movie movie = nullptr;
  if (qt::OpenMovieFile(&spec, &file, qt::fsRdPerm) == qt::noErr) {
    qt::NewMovieFromFile(&movie, file, nullptr, nullptr, qt::newMovieActive, nullptr);
    qt::CloseMovieFile(file);
  }
  // A failed open and a failed load both leave movie null, so this one test covers the two.
  if (movie == nullptr) return state.SkipWithError("the movie library could not open the movie");
  // A Rect is ordered top, left, bottom, right, hence the height before the width.
  const qt::Rect bounds{0, 0, kHeight, kWidth};
  qt::GWorldPtr world = nullptr;
  qt::QTNewGWorld(&world, qt::k32BGRAPixelFormat, &bounds, nullptr, nullptr, 0);
  qt::SetMovieGWorld(movie, world, qt::GetGWorldDevice(world));
  qt::PixMapHandle pixels = qt::GetGWorldPixMap(world);
  std::vector<std::uint8_t> surface(static_cast<std::size_t>(kWidth) * kHeight * 4);
  // Movie time units per frame at 30 frames a second: a time scale of 600 gives 20, so frame 149
  // is at time 2980.
  const qt::TimeValue frame = qt::GetMovieTimeScale(movie) / 30;
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) {
      qt::SetMovieTimeValue(movie, i * frame);
      qt::MoviesTask(movie, 0);
      qt::LockPixels(pixels);
      const auto* row = reinterpret_cast<const std::uint8_t*>(qt::GetPixBaseAddr(pixels));
      // Copied row by row because rowBytes may be larger than the 2,560 bytes of visible pixels,
      // while the surface is tightly packed.
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(surface.data() + static_cast<std::size_t>(y) * kWidth * 4, row + y * (*pixels)->rowBytes,
                    static_cast<std::size_t>(kWidth) * 4);
      qt::UnlockPixels(pixels);
    }
    benchmark::DoNotOptimize(surface.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
  // The movie goes before the GWorld it draws into, and the library is shut down last.
  qt::DisposeMovie(movie);
  qt::DisposeGWorld(world);
  qt::ExitMovies();
  qt::TerminateQTML();
}

void BM_FfmpegProgram(benchmark::State& state) {
  Files& files = BenchFiles();
  if (!files.ready) return state.SkipWithError("ffmpeg could not make the movie");
  const std::string command = "ffmpeg -nostdin -v error -threads 1 -benchmark -i " + files.host + " -f null - >/dev/null 2>&1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
    // The decoding happens in a child process, whose work does not show in this process's own CPU
    // time, so the wall time is reported by hand. It includes starting the program. UseManualTime
    // on the registration makes the library use it.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MovieIntoGWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Frames per second of the player's road relative to the ffmpeg program: above 1 is faster.
  const double ratio = reporter.Ratio("BM_FfmpegProgram", "BM_MovieIntoGWorld");
  std::printf("movie into a 32-bit GWorld: %.2fx the frames per second of ffmpeg -threads 1 (goal >= 0.7)\n", ratio);
  return 0;
}
