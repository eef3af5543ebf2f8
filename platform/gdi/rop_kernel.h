// The raster-operation kernel: every one of the 256 ternary raster operations over destination,
// source and pattern bytes. Result bit = bit ((P << 2) | (S << 1) | D) of the operation's index
// (the third byte of the ROP3 code). Internal to platform/gdi.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/pixel_image.h"

namespace platform::gdi {

// The operation index of a ROP3 code.
constexpr std::uint8_t RopIndex(std::uint32_t rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }
constexpr bool RopBit(std::uint8_t index, int p, int s, int d) { return (index >> ((p << 2) | (s << 1) | d)) & 1; }
constexpr bool RopUsesSource(std::uint8_t index) { return ((index >> 2) & 0x33) != (index & 0x33); }
constexpr bool RopUsesPattern(std::uint8_t index) { return (index >> 4) != (index & 0x0F); }
constexpr bool RopUsesDestination(std::uint8_t index) { return ((index >> 1) & 0x55) != (index & 0x55); }

// One operation for one destination layout and one pattern value, ready for rows.
class RopRows {
 public:
  // pattern_value: the brush as the destination stores it (ignored when the operation does not use it).
  RopRows(std::uint8_t index, Layout layout, std::uint32_t pattern_value);

  // d[i] = op(p, s[i], d[i]) over n bytes of a span starting at a pixel boundary; s may be null
  // when the operation does not read the source. For 32-bit layouts the fourth byte becomes 0.
  void Apply(std::uint8_t* d, const std::uint8_t* s, std::size_t n) const;

 private:
  static constexpr std::size_t kPeriod = 48;  // a whole number of pixels of every layout, and of 16 bytes
  // By (s, d): 0 = (0,0) .. 3 = (1,1); the result is a bit select: d ? (s ? m3 : m1) : (s ? m2 : m0).
  alignas(16) std::uint8_t masks_[4][kPeriod];
  std::uint8_t index_;
  bool period16_;  // the pattern repeats every 16 bytes (all layouts but 24 bits)
};

}  // namespace platform::gdi
