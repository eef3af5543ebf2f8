// The bitmap descriptor of a surface: the fields that the pixel kernels read.
#pragma once

#include <cstddef>
#include <cstdint>

class cPalette;
struct PixelOps;

struct BitmapDesc {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t clipLeft = 0;
  std::int32_t clipTop = 0;
  std::int32_t clipRight = 0;   // exclusive
  std::int32_t clipBottom = 0;  // exclusive
  std::int32_t bpp = 0;         // 8, 15, 16, 24 or 32; 0 while not set up
  std::int32_t depthIndex = 0;  // 0..4 selects the kernel table
  std::uint32_t flags = 0;
  cPalette* palette = nullptr;  // one counted reference, 8-bit surfaces only
  void* pixelBlock = nullptr;
  std::uint8_t* topRow = nullptr;
  std::int32_t pitch = 0;
  std::int32_t signedPitch = 0;  // +pitch top-down, -pitch bottom-up
  std::int32_t bytesPerPixel = 0;
  std::int32_t bottomUp = 0;
  const PixelOps* ops = nullptr;

  std::uint8_t* Row(std::int32_t y) const { return topRow + static_cast<std::ptrdiff_t>(y) * signedPitch; }
  std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return Row(y) + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
  }
};

inline constexpr std::uint32_t DESC_FLAG_MMX = 1;

// Depth index of a bit count: up to 8 gives 0, 9-15 gives 1, 16 gives 2, 17-24 gives 3, above 3 gives 4.
constexpr std::int32_t DepthIndexOf(std::int32_t bpp) {
  return bpp <= 8 ? 0 : bpp <= 15 ? 1 : bpp == 16 ? 2 : bpp <= 24 ? 3 : 4;
}
