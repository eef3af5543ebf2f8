// Test support: a small AVI writer of our own (one video stream, an idx1 index), so that tests
// have files whose every byte they chose.
#pragma once

#include <cstdint>
#include <vector>

namespace media_test {

struct AviVideo {
  int width = 0;
  int height = 0;
  int bits = 24;
  std::uint32_t compression = 0;  // BI_RGB, BI_RLE8, or a codec tag
  std::uint32_t rate = 10;
  std::uint32_t scale = 1;
  std::vector<std::uint8_t> colour_table;  // blue, green, red, 0 per entry
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<bool> key_frames;  // empty: every frame is a key frame
  // A 16-bit PCM sound track, interleaved with the frames (an equal share after each), when given.
  std::uint32_t sound_rate = 44100;
  std::uint16_t sound_channels = 2;
  std::vector<std::int16_t> sound;  // interleaved samples
};

std::vector<std::uint8_t> WriteAvi(const AviVideo& video);

// A BI_RGB 24-bit frame (bottom row first, rows padded to 4 bytes) from a function giving the
// 0x00BBGGRR colour of each pixel, top row 0.
template <typename ColourAt>
std::vector<std::uint8_t> Rgb24Frame(int width, int height, ColourAt colour_at) {
  const int pitch = ((width * 24 + 31) / 32) * 4;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(pitch * height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.data() + (height - 1 - y) * pitch;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour_at(x, y);
      row[3 * x] = static_cast<std::uint8_t>(c >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(c);
    }
  }
  return frame;
}

}  // namespace media_test
