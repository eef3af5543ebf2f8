// Size limits of surfaces and the row layout of their pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Sides above this do not fit the signed 16-bit coordinates of the drawing records.
inline constexpr std::int32_t SURFACE_MAX_SIDE = 32767;
// 64 Mi pixels: 256 MiB at 32 bits per pixel.
inline constexpr std::int64_t SURFACE_MAX_PIXELS = std::int64_t{1} << 26;

// Bytes per row, padded to 4 bytes; 15 bits count as 16.
constexpr std::int64_t SurfacePitch(std::int64_t width, int bpp) {
  const std::int64_t b = bpp == 15 ? 16 : bpp;
  return ((width * b + 31) / 32) * 4;
}

// Checks a size against the limits and answers the row pitch and the bytes of all rows; false when the
// size is not allowed.
inline bool SurfaceLayout(std::int64_t width, std::int64_t height, int bpp, std::int32_t* pitch,
                          std::size_t* bytes) {
  if (width < 1 || height < 1 || width > SURFACE_MAX_SIDE || height > SURFACE_MAX_SIDE) return false;
  if (width * height > SURFACE_MAX_PIXELS) return false;
  if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const std::int64_t p = SurfacePitch(width, bpp);
  *pitch = static_cast<std::int32_t>(p);
  *bytes = static_cast<std::size_t>(p) * static_cast<std::size_t>(height);
  return true;
}
