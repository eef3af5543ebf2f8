// The mixer rendering 10 s of output from 32 looping voices (16 at 44.1 kHz 16-bit stereo and 16 at
// 22,050 Hz 8-bit mono, each with a volume and a pan), next to SDL_MixAudioFormat mixing the 16
// same-rate streams into the same output in this process; and the MS-ADPCM decoder next to
// libavcodec's adpcm_ms decoder on the same blocks. Prints the ratios (goals: the mixer at least as
// fast as SDL on the same-rate voices, the whole 32-voice mix under 0.5% of a core, the decoder at
// least as fast as libavcodec).
// host-baseline: SDL2's mixing call and libavcodec, which it compares with, are called directly.
#include <SDL.h>
#include <benchmark/benchmark.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "media/sound/ms_adpcm.h"
#include "platform/audio/direct_sound.h"
#include "platform/audio/mixer.h"

namespace {

constexpr std::size_t kOutputFrames = 441000;  // 10 s
constexpr std::size_t kChunkFrames = 1024;     // what a device callback asks for at a time
constexpr int kVoices = 16;

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// 2 s of sound per voice, looping.
struct Voices {
  std::vector<std::vector<std::uint8_t>> stereo, mono;
  Voices() {
    for (int i = 0; i < kVoices; ++i) {
      stereo.push_back(RandomBytes(44100 * 4 * 2, 100 + i));
      mono.push_back(RandomBytes(22050 * 2, 200 + i));
    }
  }
};

Voices& TheVoices() {
  static Voices voices;
  return voices;
}

std::vector<std::int16_t>& Output() {
  static std::vector<std::int16_t> out(kOutputFrames * 2);
  return out;
}

void MixerRun(benchmark::State& state, bool with_mono) {
  Voices& v = TheVoices();
  win::audio::Mixer mixer;
  std::vector<std::unique_ptr<win::audio::BufferChannel>> channels;
  auto add = [&](std::vector<std::uint8_t>& bytes, std::uint32_t rate, std::uint16_t count, std::uint16_t bits, int i) {
    channels.push_back(std::make_unique<win::audio::BufferChannel>(win::audio::ChannelFormat{rate, count, bits}, bytes.data(),
                                                                   static_cast<std::uint32_t>(bytes.size())));
    win::audio::BufferChannel* c = channels.back().get();
    mixer.Add(c);
    float left, right;
    win::audio::GainsOfPan(-800 + 100 * i, &left, &right);
    const float gain = win::audio::GainOfVolume(-600 - 25 * i);
    mixer.SetGains(c, gain * left, gain * right);
    mixer.Play(c, true);
  };
  for (int i = 0; i < kVoices; ++i) add(v.stereo[static_cast<std::size_t>(i)], 44100, 2, 16, i);
  if (with_mono)
    for (int i = 0; i < kVoices; ++i) add(v.mono[static_cast<std::size_t>(i)], 22050, 1, 8, i);
  std::vector<std::int16_t>& out = Output();
  for (auto _ : state) {
    for (std::size_t at = 0; at < kOutputFrames; at += kChunkFrames)
      mixer.Render(out.data() + at * 2, std::min(kChunkFrames, kOutputFrames - at));
    benchmark::DoNotOptimize(out.data());
  }
  for (auto& c : channels) mixer.Remove(c.get());
}

void BM_MixerSameRate(benchmark::State& state) { MixerRun(state, false); }
void BM_MixerAllVoices(benchmark::State& state) { MixerRun(state, true); }

// SDL's mixing of the 16 same-rate streams: each added in turn into the chunk at its own volume.
void BM_SdlSameRate(benchmark::State& state) {
  Voices& v = TheVoices();
  std::vector<std::int16_t>& out = Output();
  const std::size_t voice_frames = 44100 * 2;
  for (auto _ : state) {
    std::size_t position = 0;
    for (std::size_t at = 0; at < kOutputFrames; at += kChunkFrames) {
      const std::size_t n = std::min(kChunkFrames, kOutputFrames - at);
      auto* dst = reinterpret_cast<Uint8*>(out.data() + at * 2);
      std::memset(dst, 0, n * 4);
      for (int i = 0; i < kVoices; ++i) {
        const std::size_t from = position % voice_frames;
        const std::size_t first = std::min(n, voice_frames - from);
        const Uint8* src = v.stereo[static_cast<std::size_t>(i)].data();
        const int volume = SDL_MIX_MAXVOLUME - 2 * i;
        SDL_MixAudioFormat(dst, src + from * 4, AUDIO_S16LSB, static_cast<Uint32>(first * 4), volume);
        if (first < n) SDL_MixAudioFormat(dst + first * 4, src, AUDIO_S16LSB, static_cast<Uint32>((n - first) * 4), volume);
      }
      position += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

// MS-ADPCM: 10 s of 44.1 kHz stereo in 2,048-byte blocks of random valid contents.
constexpr std::uint16_t kBlock = 2048;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint16_t kSamples = (kBlock - 7 * kChannels) * 2 / kChannels + 2;
constexpr std::int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

struct Adpcm {
  std::vector<std::uint8_t> record;
  std::vector<std::uint8_t> blocks;
  MsAdpcmFormat format;
  Adpcm() {
    auto put16 = [&](unsigned x) { record.push_back(x & 0xFF); record.push_back((x >> 8) & 0xFF); };
    auto put32 = [&](std::uint32_t x) { put16(x & 0xFFFF); put16(x >> 16); };
    put16(2); put16(kChannels); put32(44100); put32(44100u * kBlock / kSamples); put16(kBlock); put16(4);
    put16(32); put16(kSamples); put16(7);
    for (const auto& c : kCoefficients) { put16(static_cast<std::uint16_t>(c[0])); put16(static_cast<std::uint16_t>(c[1])); }
    ReadMsAdpcmFormat(record.data(), static_cast<std::uint32_t>(record.size()), &format);
    std::mt19937 rng(7);
    const std::size_t count = 441000 / kSamples + 1;
    for (std::size_t k = 0; k < count; ++k) {
      for (int c = 0; c < kChannels; ++c) blocks.push_back(static_cast<std::uint8_t>(rng() % 7));
      for (int c = 0; c < kChannels; ++c) { const unsigned d = 16 + rng() % 1500; blocks.push_back(d & 0xFF); blocks.push_back(d >> 8); }
      for (int c = 0; c < 4 * kChannels; ++c) blocks.push_back(static_cast<std::uint8_t>(rng()));
      // Codes mostly of the small magnitudes, as a real signal has them, so that the step stays in
      // the range an encoder keeps it in (libavcodec reports and clips a step that overflows).
      auto code = [&] {
        static constexpr std::uint8_t kSmall[8] = {0, 1, 2, 3, 12, 13, 14, 15};
        return rng() % 5 == 0 ? static_cast<std::uint8_t>(rng() & 15) : kSmall[rng() % 8];
      };
      for (int i = 7 * kChannels; i < kBlock; ++i) blocks.push_back(static_cast<std::uint8_t>(code() << 4 | code()));
    }
  }
};

Adpcm& TheAdpcm() {
  static Adpcm adpcm;
  return adpcm;
}

void BM_MsAdpcmOurs(benchmark::State& state) {
  Adpcm& a = TheAdpcm();
  const WaveFormat native{1, kChannels, 44100, 44100 * 4, 4, 16, 0};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kSamples) * kChannels * 2 * 8);
  for (auto _ : state) {
    // 16,384 bytes at a time, as the reader takes them.
    for (std::size_t at = 0; at < a.blocks.size(); at += 8 * kBlock) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(8 * kBlock, a.blocks.size() - at));
      benchmark::DoNotOptimize(DecodeMsAdpcm(a.format, a.blocks.data() + at, native, out.data(), n,
                                             static_cast<std::uint32_t>(out.size())));
    }
  }
}

void BM_MsAdpcmLibavcodec(benchmark::State& state) {
  Adpcm& a = TheAdpcm();
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS);
  if (codec == nullptr) {
    state.SkipWithError("no adpcm_ms decoder");
    return;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  av_channel_layout_default(&context->ch_layout, kChannels);
  context->sample_rate = 44100;
  context->block_align = kBlock;
  context->extradata = static_cast<std::uint8_t*>(av_mallocz(a.record.size() - 18 + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(context->extradata, a.record.data() + 18, a.record.size() - 18);
  context->extradata_size = static_cast<int>(a.record.size() - 18);
  if (avcodec_open2(context, codec, nullptr) < 0) {
    state.SkipWithError("adpcm_ms does not open");
    avcodec_free_context(&context);
    return;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<std::uint8_t> padded(a.blocks.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  std::memcpy(padded.data(), a.blocks.data(), a.blocks.size());
  for (auto _ : state) {
    for (std::size_t at = 0; at + kBlock <= a.blocks.size(); at += kBlock) {
      packet->data = padded.data() + at;
      packet->size = kBlock;
      if (avcodec_send_packet(context, packet) < 0) break;
      while (avcodec_receive_frame(context, frame) == 0) benchmark::DoNotOptimize(frame->data[0]);
    }
  }
  av_frame_free(&frame);
  packet->data = nullptr;
  packet->size = 0;
  av_packet_free(&packet);
  avcodec_free_context(&context);
}

BENCHMARK(BM_MixerSameRate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlSameRate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerAllVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsAdpcmOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsAdpcmLibavcodec)->Unit(benchmark::kMillisecond);

// The share of a core is the processor time the mix takes, whatever else the machine runs.
class SoundReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.run_name.function_name == "BM_MixerAllVoices")
        cpu_.push_back(run.GetAdjustedCPUTime());
    RatioReporter::ReportRuns(runs);
  }
  double MedianCpu() const {
    if (cpu_.empty()) return 0;
    std::vector<double> sorted = cpu_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }

 private:
  std::vector<double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double mix = reporter.Ratio("BM_SdlSameRate", "BM_MixerSameRate");
  const double all = reporter.MedianCpu();  // processor ms per 10 s of output
  const double adpcm = reporter.Ratio("BM_MsAdpcmLibavcodec", "BM_MsAdpcmOurs");
  std::printf("\nmixer, 16 same-rate voices: %.2fx the speed of SDL_MixAudioFormat (goal >= 1.0x)\n", mix);
  if (all > 0) std::printf("mixer, all 32 voices: %.3f%% of a core's time (goal < 0.5%%)\n", all / 10000.0 * 100.0);
  std::printf("MS-ADPCM decoding: %.2fx the speed of libavcodec's adpcm_ms (goal >= 1.0x)\n", adpcm);
  return 0;
}
