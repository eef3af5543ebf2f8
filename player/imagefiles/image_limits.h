// The largest image the player decodes: the surface layer's own limits, so that every decoded image
// fits a surface. Every filter checks a header's size against these before it allocates anything,
// and the banks use the same numbers for the images they hold.
#pragma once

#include <cstdint>

#include "graphics/surface/surface_limits.h"

inline constexpr std::int64_t kImageMaxSide = SURFACE_MAX_SIDE;      // pixels along either axis
inline constexpr std::int64_t kImageMaxPixels = SURFACE_MAX_PIXELS;  // width x height

// True for a size that may be decoded: both sides between 1 and the side limit, and the area within
// the pixel cap. All arithmetic is 64-bit, so any pair of header values can be passed in.
inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide &&
         width * height <= kImageMaxPixels;
}
