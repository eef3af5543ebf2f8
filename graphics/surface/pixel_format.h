// Stored pixel formats per depth: loading, storing, colour packing and unpacking.
// A stored value is the pixel's bits as a little-endian number (24 bits: blue in the low byte).
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/surface/bitmap_desc.h"
#include "graphics/surface/palette.h"
#include "platform/base/gdi_types.h"

namespace pixfmt {

// The swap is its own inverse, 0x112233 to 0x332211 and back, so the 24- and 32-bit formats use it
// both to read and to write colours. The fourth byte is dropped.
constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct Fmt8 {
  static constexpr int kBytes = 1;
  static constexpr int kBpp = 8;
  static std::uint32_t Load(const std::uint8_t* p) { return *p; }
  static void Store(std::uint8_t* p, std::uint32_t v) { *p = static_cast<std::uint8_t>(v); }
};

struct Fmt15 {
  static constexpr int kBytes = 2;
  static constexpr int kBpp = 15;
  static constexpr int kGreenBits = 5;
  static std::uint32_t Load(const std::uint8_t* p) {
    std::uint16_t v;
    // A row can start at an address that is not aligned for 16-bit access, so the bytes are copied
    // instead of read through a cast pointer.
    std::memcpy(&v, p, 2);
    return v;
  }
  static void Store(std::uint8_t* p, std::uint32_t v) {
    const std::uint16_t w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  }
  static std::uint32_t Red(std::uint32_t v) { return (v >> 10) & 31; }
  static std::uint32_t Green(std::uint32_t v) { return (v >> 5) & 31; }
  static std::uint32_t Blue(std::uint32_t v) { return v & 31; }
  static std::uint32_t Fields(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r << 10) | (g << 5) | b; }
  // The fields land at the top of each byte and the low bits stay zero, so a full field of 31
  // becomes 248, not 255. Bit 15 belongs to no field and is lost here.
  static win::COLORREF ToColor(std::uint32_t v) { return win::RGB(Red(v) << 3, Green(v) << 3, Blue(v) << 3); }
  // Low bits are cut off, not rounded: RGB(7, 7, 7) packs to 0, the value that transparent copies
  // skip. ConvertRows corrects for this; other callers get the plain result.
  static std::uint32_t Pack(win::COLORREF c) {
    return Fields(win::GetRValue(c) >> 3, win::GetGValue(c) >> 3, win::GetBValue(c) >> 3);
  }
};

struct Fmt16 {
  static constexpr int kBytes = 2;
  static constexpr int kBpp = 16;
  static constexpr int kGreenBits = 6;
  static std::uint32_t Load(const std::uint8_t* p) { return Fmt15::Load(p); }
  static void Store(std::uint8_t* p, std::uint32_t v) { Fmt15::Store(p, v); }
  static std::uint32_t Red(std::uint32_t v) { return (v >> 11) & 31; }
  static std::uint32_t Green(std::uint32_t v) { return (v >> 5) & 63; }
  static std::uint32_t Blue(std::uint32_t v) { return v & 31; }
  static std::uint32_t Fields(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r << 11) | (g << 5) | b; }
  // Green has six bits and moves by two places only, so its maximum of 63 becomes 252 while red
  // and blue end at 248.
  static win::COLORREF ToColor(std::uint32_t v) { return win::RGB(Red(v) << 3, Green(v) << 2, Blue(v) << 3); }
  static std::uint32_t Pack(win::COLORREF c) {
    return Fields(win::GetRValue(c) >> 3, win::GetGValue(c) >> 2, win::GetBValue(c) >> 3);
  }
};

struct Fmt24 {
  static constexpr int kBytes = 3;
  static constexpr int kBpp = 24;
  static std::uint32_t Load(const std::uint8_t* p) {
    // Exactly three bytes are read, as a four-byte load would reach into the next pixel or past
    // the end of the last one.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
  }
  static void Store(std::uint8_t* p, std::uint32_t v) {
    // Writing three single bytes leaves the first byte of the following pixel intact.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
  }
  static win::COLORREF ToColor(std::uint32_t v) { return SwapRedBlue(v & 0xFFFFFF); }
  static std::uint32_t Pack(win::COLORREF c) { return SwapRedBlue(c & 0xFFFFFF); }
};

struct Fmt32 {
  static constexpr int kBytes = 4;
  static constexpr int kBpp = 32;
  // All four bytes are returned, so a black pixel whose fourth byte is set, such as 0xFF000000, is
  // not zero to the transparent kernels.
  static std::uint32_t Load(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static void Store(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
  static win::COLORREF ToColor(std::uint32_t v) { return SwapRedBlue(v & 0xFFFFFF); }
  // The fourth byte of the result is 0; a writer that wants to keep the stored one has to merge it
  // back, as SetPixel does.
  static std::uint32_t Pack(win::COLORREF c) { return SwapRedBlue(c & 0xFFFFFF); }
};

// The colour of an 8-bit index in a palette (black without palette).
inline win::COLORREF PaletteColor(const cPalette* palette, std::uint32_t index) {
  if (!palette) return 0;
  // The mask keeps the lookup within 256 entries whatever the upper bits of index hold.
  const win::PALETTEENTRY& e = palette->log.palPalEntry[index & 0xFF];
  return win::RGB(e.peRed, e.peGreen, e.peBlue);
}

// Colour of a stored value for the formats above 8 bits.
template <class F>
win::COLORREF ColorOf(std::uint32_t v) {
  return F::ToColor(v);
}

}  // namespace pixfmt
