// The PCM conversion family: twelve format conversions, each at the same rate and with an integer
// rate ratio, and the rate-only copies. A rate kernel takes every down-th frame and writes up copies
// of its converted frame; there is no interpolation.
#include <cstring>

#include "media/sound/sound_source.h"

namespace {

// Goes through memcpy because a frame in a byte buffer need not be aligned for a 16-bit read; the
// bytes are taken in the machine's own order.
inline std::int16_t Load16(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
// Keeps the low 16 bits of v without clamping, so callers must pass a value already in the 16-bit
// range.
inline void Store16(std::uint8_t* p, int v) {
  const std::int16_t s = static_cast<std::int16_t>(v);
  std::memcpy(p, &s, 2);
}

// Bytes per frame on each side, indexed like ConvertFrame: entry 5 is 8-bit stereo (2 bytes) to
// 16-bit stereo (4 bytes). The two tables, the ConvertFrame branches and the numbering in
// SelectPcmKernelIndex must change together.
constexpr int kInBytes[12] = {1, 1, 1, 2, 2, 2, 2, 2, 2, 4, 4, 4};
constexpr int kOutBytes[12] = {2, 2, 4, 1, 2, 4, 4, 1, 2, 2, 1, 2};

template <int Index>
inline void ConvertFrame(const std::uint8_t* in, std::uint8_t* out) {
  if constexpr (Index == 0) {  // 8-bit mono to stereo: the value in both channels
    out[0] = out[1] = in[0];
  } else if constexpr (Index == 1) {
    // 8-bit samples are unsigned around 128 and 16-bit ones signed around 0, so the bias goes
    // before scaling: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    Store16(out, (in[0] - 128) << 8);
  } else if constexpr (Index == 2) {
    Store16(out, (in[0] - 128) << 8);
    Store16(out + 2, (in[0] - 128) << 8);
  } else if constexpr (Index == 3) {
    out[0] = static_cast<std::uint8_t>((in[0] + in[1]) >> 1);
  } else if constexpr (Index == 4) {
    Store16(out, (((in[0] + in[1]) >> 1) - 128) << 8);
  } else if constexpr (Index == 5) {
    Store16(out, (in[0] - 128) << 8);
    Store16(out + 2, (in[1] - 128) << 8);
  } else if constexpr (Index == 6) {
    std::memcpy(out, in, 2);
    std::memcpy(out + 2, in, 2);
  } else if constexpr (Index == 7) {
    // The high byte less 128 wraps into the unsigned range in the cast: -32768 gives -256, stored
    // as 0; 0 gives -128, stored as 128; 32767 gives -1, stored as 255.
    out[0] = static_cast<std::uint8_t>((Load16(in) >> 8) - 128);
  } else if constexpr (Index == 8) {
    out[0] = out[1] = static_cast<std::uint8_t>((Load16(in) >> 8) - 128);
  } else if constexpr (Index == 9) {
    // The sum is formed in int, so two full-scale samples cannot overflow before the halving.
    Store16(out, (Load16(in) + Load16(in + 2)) >> 1);
  } else if constexpr (Index == 10) {
    // One shift by 9 both averages the channels and drops the low byte.
    out[0] = static_cast<std::uint8_t>(((Load16(in) + Load16(in + 2)) >> 9) - 128);
  } else {
    out[0] = static_cast<std::uint8_t>((Load16(in) >> 8) - 128);
    out[1] = static_cast<std::uint8_t>((Load16(in + 2) >> 8) - 128);
  }
}

template <int Index>
void SameRate(const void* in, void* out, std::uint32_t frames, std::uint32_t, std::uint32_t) {
  const auto* i = static_cast<const std::uint8_t*>(in);
  auto* o = static_cast<std::uint8_t*>(out);
  for (std::uint32_t f = 0; f < frames; ++f) ConvertFrame<Index>(i + f * kInBytes[Index], o + f * kOutBytes[Index]);
}

// A last group shorter than down still yields a converted frame, so the output holds frames /
// down, rounded up, times up frames: 5 frames with down 2 and up 1 read frames 0, 2 and 4 and
// write 3. ReadConverted counts its bytes by the same rule.
template <int Index>
void Rated(const void* in, void* out, std::uint32_t frames, std::uint32_t down, std::uint32_t up) {
  const auto* i = static_cast<const std::uint8_t*>(in);
  auto* o = static_cast<std::uint8_t*>(out);
  if (down == 0) down = 1;
  for (std::uint32_t f = 0; f < frames; f += down) {
    ConvertFrame<Index>(i + f * kInBytes[Index], o);
    for (std::uint32_t k = 1; k < up; ++k) std::memcpy(o + k * kOutBytes[Index], o, kOutBytes[Index]);
    o += up * kOutBytes[Index];
  }
}

template <int FrameBytes>
void RateOnly(const void* in, void* out, std::uint32_t frames, std::uint32_t down, std::uint32_t up) {
  const auto* i = static_cast<const std::uint8_t*>(in);
  auto* o = static_cast<std::uint8_t*>(out);
  if (down == 0) down = 1;
  for (std::uint32_t f = 0; f < frames; f += down)
    for (std::uint32_t k = 0; k < up; ++k, o += FrameBytes) std::memcpy(o, i + f * FrameBytes, FrameBytes);
}

const PcmKernel kSameRate[12] = {SameRate<0>, SameRate<1>, SameRate<2>, SameRate<3>, SameRate<4>,  SameRate<5>,
                                 SameRate<6>, SameRate<7>, SameRate<8>, SameRate<9>, SameRate<10>, SameRate<11>};
const PcmKernel kRated[12] = {Rated<0>, Rated<1>, Rated<2>, Rated<3>, Rated<4>,  Rated<5>,
                              Rated<6>, Rated<7>, Rated<8>, Rated<9>, Rated<10>, Rated<11>};
const PcmKernel kRateOnly[4] = {RateOnly<1>, RateOnly<2>, RateOnly<2>, RateOnly<4>};

bool IsKernelFormat(const WaveFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16);
}

}  // namespace

// Answers 0-11 for the same rate, 12-23 for a changed rate and 24-27 for rate-only copies. -1
// covers both an unsupported format and two equal formats, which need no kernel.
int SelectPcmKernelIndex(const WaveFormat& native, const WaveFormat& output) {
  if (!IsKernelFormat(native) || !IsKernelFormat(output)) return -1;
  const bool same_bits = native.bitsPerSample == output.bitsPerSample;
  const bool same_channels = native.channels == output.channels;
  const bool same_rate = native.samplesPerSecond == output.samplesPerSecond;
  if (same_bits && same_channels && same_rate) return -1;
  // Numbers the native format: 8-bit mono 0, 8-bit stereo 1, 16-bit mono 2, 16-bit stereo 3.
  const int k = native.channels + native.bitsPerSample / 8 * 2 - 3;
  if (same_bits && same_channels) return 24 + k;  // rate-only
  // With equal bits the channels must differ here, which leaves one case. 16-bit stereo at 44100
  // to 8-bit mono at 22050 has k = 3 and j = 1, so 12 + 9 + 1 = 22, which is Rated<10>.
  const int j = same_bits ? 0 : (output.channels == 1 ? 1 : 2);
  return (same_rate ? 0 : 12) + 3 * k + j;
}

PcmKernel SelectPcmKernel(const WaveFormat& native, const WaveFormat& output) {
  const int index = SelectPcmKernelIndex(native, output);
  if (index < 0) return nullptr;
  if (index < 12) return kSameRate[index];
  if (index < 24) return kRated[index - 12];
  return kRateOnly[index - 24];
}
