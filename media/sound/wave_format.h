// The 18-byte PCM description of a sound format, in the layout the sound layer passes around.
#pragma once

#include <cstdint>

#pragma pack(push, 2)
struct WaveFormat {
  std::uint16_t formatTag = 0;  // 1 = PCM
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSecond = 0;
  std::uint32_t averageBytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

// The bytes of 1.2 seconds of a format, in 32-bit arithmetic from left to right.
inline std::uint32_t SoundBlockBytes(const WaveFormat& format) {
  return static_cast<std::uint32_t>(format.channels) * (format.bitsPerSample / 8u) * format.samplesPerSecond *
         120u / 100u;
}
