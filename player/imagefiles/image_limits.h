// The largest image the player decodes. Every filter checks a header's size against these before
// it allocates anything, and the banks use the same numbers for the images they hold.
#pragma once

#include <cstdint>

inline constexpr std::int64_t kImageMaxSide = 65535;            // pixels along either axis
inline constexpr std::int64_t kImageMaxPixels = 64ll << 20;     // width x height

// True for a size that may be decoded: both sides between 1 and the side limit, and the area within
// the pixel cap. All arithmetic is 64-bit, so any pair of header values can be passed in.
inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide &&
         width * height <= kImageMaxPixels;
}
