// Image files read through the player's own image codec: their size and depth (for images stored
// as files) and their pixels at a chosen depth (for images stored as raw pixels).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ImageInfo {
  int width = 0, height = 0, depth = 0;
};

struct DecodedImage {
  int width = 0, height = 0, depth = 0;
  std::vector<std::uint8_t> pixels;  // rows top first, each padded to 32 bits
  std::vector<std::uint8_t> mask;    // width x height bytes; empty when the image has none
  std::optional<std::array<std::uint8_t, 1024>> palette;  // 8-bit images: their colours
};

// false with a reason when the codec does not read the file.
bool ReadImageInfo(const std::vector<std::uint8_t>& file, ImageInfo& info, std::string& problem);

// Decodes the first frame at 'depth' (8, 15, 16, 24 or 32; 0 = the file's own depth, an
// indexed depth below 8 counting as 8).
bool DecodeImage(const std::vector<std::uint8_t>& file, int depth, DecodedImage& image, std::string& problem);
