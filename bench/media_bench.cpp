// Renders 60 s of music two ways in the same process and prints how the player's road compares:
// a dense 16-channel MIDI file through the MCI sequencer's stream and the mixer against FluidSynth's
// fluid_synth_write_float alone with the same font, and a 4-channel module through the ModPlug
// stand-in and the mixer against libopenmpt's own read. The goal is at least 0.9x in both. The
// module's line comes from paired rounds timed by thread CPU time (BM_ModuleRoundsPaired), against
// libopenmpt read the way a player of its own reads it and, for reference, in reads of kChunk.
// host-baseline: FluidSynth's and libopenmpt's own headers and calls, the baseline of the comparison.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <libopenmpt/libopenmpt.h>

#include <time.h>  // the thread CPU clock

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/audio/mixer.h"
#include "platform/base/kernel_object.h"
#include "platform/media/mci.h"
#include "platform/media/modplug.h"
#include "platform/media/synth_engine.h"
#include "platform/system/file_api.h"
#include "platform/system/module.h"
#include "platform/system/scratch_folder.h"

namespace {

constexpr std::size_t kFrames = 60 * 44100;
constexpr std::size_t kChunk = 4096;

void Vlq(std::string& out, std::uint32_t n) {
  char bytes[5];
  int count = 0;
  bytes[count++] = static_cast<char>(n & 0x7F);
  while ((n >>= 7) != 0) bytes[count++] = static_cast<char>(0x80 | (n & 0x7F));
  while (count > 0) out += bytes[--count];
}

// 16 channels, a new chord every 100 ms for 60 s (480 ticks per quarter at 120 bpm).
std::string DenseMidi() {
  std::string track;
  Vlq(track, 0);
  track += std::string("\xff\x51\x03\x07\xa1\x20", 6);
  for (int ch = 0; ch < 16; ++ch) {
    Vlq(track, 0);
    track += static_cast<char>(0xC0 | ch);
    track += static_cast<char>((ch * 7) % 128);
  }
  for (int step = 0; step < 600; ++step) {
    for (int ch = 0; ch < 16; ++ch) {
      Vlq(track, ch == 0 && step > 0 ? 6 : 0);
      track += static_cast<char>(0x90 | ch);
      track += static_cast<char>(40 + (step * 3 + ch * 5) % 40);
      track += static_cast<char>(90);
    }
    for (int ch = 0; ch < 16; ++ch) {
      Vlq(track, ch == 0 ? 90 : 0);
      track += static_cast<char>(0x80 | ch);
      track += static_cast<char>(40 + (step * 3 + ch * 5) % 40);
      track += static_cast<char>(0);
    }
  }
  Vlq(track, 0);
  track += std::string("\xff\x2f\x00", 3);
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  return std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14) + "MTrk" +
         be32(static_cast<std::uint32_t>(track.size())) + track;
}

// A 4-channel module of eight orders of one pattern with a note on every channel every row.
std::string Module() {
  std::string m = std::string("bench").append(15, '\0');
  const std::string wave = std::string(16, '\x60') + std::string(16, '\xa0');
  for (int i = 0; i < 31; ++i) {
    std::string name(22, '\0');
    m += name;
    const int words = i == 0 ? static_cast<int>(wave.size() / 2) : 0;
    m += static_cast<char>(words >> 8);
    m += static_cast<char>(words);
    m += '\0';
    m += static_cast<char>(i == 0 ? 64 : 0);
    m += std::string("\x00\x00", 2);
    m += static_cast<char>(i == 0 ? words >> 8 : 0);
    m += static_cast<char>(i == 0 ? words : 1);
  }
  m += static_cast<char>(8);
  m += static_cast<char>(127);
  m += std::string(128, '\0');
  m += "M.K.";
  const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (int row = 0; row < 64; ++row) {
    for (int ch = 0; ch < 4; ++ch) {
      const int period = periods[(row + ch * 2) % 8];
      m += static_cast<char>(period >> 8);
      m += static_cast<char>(period & 0xFF);
      m += static_cast<char>(0x10);
      m += '\0';
    }
  }
  return m + wave;
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  win::HANDLE f = win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                  win::FILE_ATTRIBUTE_NORMAL, nullptr);
  win::DWORD written = 0;
  win::WriteFile(f, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr);
  win::CloseHandle(f);
}

win::paths::ScratchFolder& Scratch() {
  static win::paths::ScratchFolder folder;
  return folder;
}

void RenderThroughMixer(benchmark::State& state) {
  std::vector<std::int16_t> out(2 * kChunk);
  for (std::size_t done = 0; done < kFrames; done += kChunk) win::audio::GetMixer().Render(out.data(), kChunk);
  benchmark::DoNotOptimize(out.data());
  (void)state;
}

void BM_SequencerThroughMixer(benchmark::State& state) {
  win::audio::GetMixer().ResetForTest();
  const std::string path = Scratch().PathOf("dense.mid");
  WriteHostFile(path, DenseMidi());
  win::MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = path.c_str();
  if (win::mciSendCommandA(0, win::MCI_OPEN, win::MCI_OPEN_TYPE | win::MCI_OPEN_ELEMENT,
                           reinterpret_cast<win::DWORD_PTR>(&open)) != 0) {
    state.SkipWithError("the sequencer does not open");
    return;
  }
  for (auto _ : state) {
    win::MCI_PLAY_PARMS play{};
    win::mciSendCommandA(open.wDeviceID, win::MCI_PLAY, win::MCI_FROM, reinterpret_cast<win::DWORD_PTR>(&play));
    RenderThroughMixer(state);
  }
  win::mciSendCommandA(open.wDeviceID, win::MCI_CLOSE, 0, 0);
  win::audio::GetMixer().ResetForTest();
}

void BM_FluidSynthAlone(benchmark::State& state) {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", 44100);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_synth_t* synth = new_fluid_synth(settings);
  const char* chosen = std::getenv("MARQUEE_SOUNDFONT");
  fluid_synth_sfload(synth, chosen != nullptr ? chosen : platform::media::DefaultSoundFontPath(), 1);
  const std::string midi = DenseMidi();
  std::vector<float> out(2 * kChunk);
  for (auto _ : state) {
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, midi.data(), midi.size());
    fluid_player_play(player);
    for (std::size_t done = 0; done < kFrames; done += kChunk)
      fluid_synth_write_float(synth, static_cast<int>(kChunk), out.data(), 0, 2, out.data(), 1, 2);
    benchmark::DoNotOptimize(out.data());
    fluid_player_stop(player);
    delete_fluid_player(player);
    fluid_synth_all_sounds_off(synth, -1);
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
}

// The module played through the plug-in's entry points into the mixer, as MODPlayer plays it.
class ModuleThroughMixer {
 public:
  ModuleThroughMixer() {
    win::audio::GetMixer().ResetForTest();
    platform::media::RegisterModPlugModule();
    const std::string path = Scratch().PathOf("bench.mod");
    WriteHostFile(path, Module());
    library_ = win::LoadLibraryA("npmod32.dll");
    if (library_ == nullptr) return;
    auto get = [this](const char* name) { return win::GetProcAddress(library_, name); };
    auto create = reinterpret_cast<platform::media::ModPlugCreateExFn>(get("ModPlug_CreateEx"));
    auto load = reinterpret_cast<platform::media::ModPlugLoadFn>(get("ModPlug_Load"));
    play_ = reinterpret_cast<platform::media::ModPlugPlayFn>(get("ModPlug_Play"));
    stop_ = reinterpret_cast<platform::media::ModPlugStopFn>(get("ModPlug_Stop"));
    seek_ = reinterpret_cast<platform::media::ModPlugSetCurrentPositionFn>(get("ModPlug_SetCurrentPosition"));
    destroy_ = reinterpret_cast<platform::media::ModPlugDestroyFn>(get("ModPlug_Destroy"));
    player_ = create("");
    if (load(player_, path.c_str()) != 1) player_ = 0;
  }
  ~ModuleThroughMixer() {
    if (library_ != nullptr) {
      if (player_ != 0) destroy_(player_);
      win::FreeLibrary(library_);
    }
    win::audio::GetMixer().ResetForTest();
  }
  bool ready() const { return library_ != nullptr && player_ != 0; }
  // 60 s from the start, in the output's pulls of kChunk frames.
  void Render() {
    seek_(player_, 0);
    play_(player_);
    for (std::size_t done = 0; done < kFrames; done += kChunk) win::audio::GetMixer().Render(out_.data(), kChunk);
    benchmark::DoNotOptimize(out_.data());
    stop_(player_);
  }

 private:
  win::HMODULE library_ = nullptr;
  platform::media::ModPlugPlayer player_ = 0;
  platform::media::ModPlugPlayFn play_ = nullptr;
  platform::media::ModPlugStopFn stop_ = nullptr;
  platform::media::ModPlugSetCurrentPositionFn seek_ = nullptr;
  platform::media::ModPlugDestroyFn destroy_ = nullptr;
  std::vector<std::int16_t> out_ = std::vector<std::int16_t>(2 * kChunk);
};

// The same module read by libopenmpt alone, in reads of a given number of frames.
class ModuleAlone {
 public:
  explicit ModuleAlone(std::size_t chunk) : out_(2 * chunk) {
    const std::string module = Module();
    mod_ = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
    if (mod_ != nullptr) openmpt_module_set_repeat_count(mod_, 0);
  }
  ~ModuleAlone() {
    if (mod_ != nullptr) openmpt_module_destroy(mod_);
  }
  bool ready() const { return mod_ != nullptr; }
  void Render() {
    const std::size_t chunk = out_.size() / 2;
    openmpt_module_set_position_seconds(mod_, 0);
    for (std::size_t done = 0; done < kFrames; done += chunk)
      if (openmpt_module_read_interleaved_float_stereo(mod_, 44100, chunk, out_.data()) < chunk)
        std::fill(out_.begin(), out_.end(), 0.0f);
    benchmark::DoNotOptimize(out_.data());
  }

 private:
  openmpt_module* mod_ = nullptr;
  std::vector<float> out_;
};

// A player of libopenmpt's own reads in small buffers: the library's example player takes 480
// frames a call (10 ms at 48 kHz).
constexpr std::size_t kOpenMptPlayerChunk = 480;

void BM_ModPlugThroughMixer(benchmark::State& state) {
  ModuleThroughMixer module;
  if (!module.ready()) {
    state.SkipWithError("the plug-in does not load");
    return;
  }
  for (auto _ : state) module.Render();
}

void BM_OpenMptAlone(benchmark::State& state) {
  ModuleAlone module(static_cast<std::size_t>(state.range(0)));
  if (!module.ready()) {
    state.SkipWithError("the module does not load");
    return;
  }
  for (auto _ : state) module.Render();
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The paired comparison: rounds of one 60 s render each way, back to back in alternating order,
// each timed by the CPU time of this thread (both sides render on it alone). A round's ratio
// compares two runs a few hundred milliseconds apart, so the load of a shared machine, which moves
// over seconds, touches both alike; the line printed is the median of the rounds' ratios.
struct Paired {
  std::vector<double> ratios;  // libopenmpt alone / through the mixer, per round
  double Median() const {
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n == 0 ? 0 : n % 2 != 0 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};
std::map<std::int64_t, Paired> g_paired;  // by the anchor's read size

void BM_ModuleRoundsPaired(benchmark::State& state) {
  ModuleThroughMixer ours;
  ModuleAlone alone(static_cast<std::size_t>(state.range(0)));
  if (!ours.ready() || !alone.ready()) {
    state.SkipWithError("the plug-in or the module does not load");
    return;
  }
  ours.Render();  // warm both
  alone.Render();
  Paired& paired = g_paired[state.range(0)];
  constexpr int kRounds = 21;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double ours_ms = 0, alone_ms = 0;
      for (int side = 0; side < 2; ++side) {
        const bool ours_now = (side == 0) == (round % 2 == 0);
        const double start = ThreadCpuMs();
        if (ours_now) {
          ours.Render();
          ours_ms = ThreadCpuMs() - start;
        } else {
          alone.Render();
          alone_ms = ThreadCpuMs() - start;
        }
      }
      paired.ratios.push_back(alone_ms / ours_ms);
    }
  }
  state.counters["ratio"] = paired.Median();
}

BENCHMARK(BM_SequencerThroughMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FluidSynthAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModPlugThroughMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMptAlone)->Arg(kOpenMptPlayerChunk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleRoundsPaired)->Arg(kOpenMptPlayerChunk)->Arg(kChunk)->Iterations(1)->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Speed of the player's road relative to the library alone: above 1 is faster.
  const double midi = reporter.Ratio("BM_FluidSynthAlone", "BM_SequencerThroughMixer");
  std::printf("sequencer through the mixer: %.2fx of fluid_synth_write_float alone (goal >= 0.9)\n", midi);
  const double blocks = reporter.Ratio("BM_OpenMptAlone", "BM_ModPlugThroughMixer");
  if (blocks > 0)
    std::printf("module, for reference: %.2fx of libopenmpt alone reading 480 frames a call (wall time, medians of"
                " separate runs)\n", blocks);
  for (const auto& [chunk, paired] : g_paired) {
    if (paired.ratios.empty()) continue;
    const auto [low, high] = std::minmax_element(paired.ratios.begin(), paired.ratios.end());
    std::printf("module through the ModPlug stand-in and the mixer: %.2fx of libopenmpt alone reading %lld frames a call"
                " (thread CPU time, median of %zu paired rounds, range %.2f-%.2f)%s\n",
                paired.Median(), static_cast<long long>(chunk), paired.ratios.size(), *low, *high,
                chunk == static_cast<std::int64_t>(kOpenMptPlayerChunk) ? " (goal >= 0.9)" : "");
  }
  return 0;
}
