// Pixels as the GDI layer stores them: a rectangle of rows in one of seven layouts, reached by a
// top-row pointer and a signed step, with a colour table for the indexed layouts. Colours inside
// the layer are "rgb" values 0x00RRGGBB (the byte order of 24- and 32-bit pixels), not COLORREFs.
//
// Conversions: packing truncates each channel to its field, expanding shifts the field to the top
// of its byte with zero low bits (5-6-5 white reads back as F8 FC F8); an indexed layout takes the
// nearest colour-table entry by squared distance, ties to the lowest index; 32-bit pixels are
// written with a zero fourth byte and read without it; bit 15 of 5-5-5 pixels is ignored on reading.
// Internal to platform/gdi.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/gdi_types.h"

namespace platform::gdi {

enum class Layout : std::uint8_t { kIndexed1, kIndexed4, kIndexed8, k555, k565, k888, kX888 };

constexpr int BitsOf(Layout l) {
  switch (l) {
    case Layout::kIndexed1: return 1;
    case Layout::kIndexed4: return 4;
    case Layout::kIndexed8: return 8;
    case Layout::k555:
    case Layout::k565: return 16;
    case Layout::k888: return 24;
    case Layout::kX888: return 32;
  }
  return 0;
}
constexpr bool IsIndexed(Layout l) { return BitsOf(l) <= 8; }

// Bytes of a row of width pixels padded to a multiple of 4 bytes.
constexpr std::int64_t DwordPitch(std::int64_t width, int bits) { return ((width * bits + 31) & ~std::int64_t{31}) / 8; }

struct ColourTable {
  int count = 0;
  std::array<std::uint32_t, 256> rgb{};
};

constexpr std::uint32_t RgbOf(win::COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr win::COLORREF ColorRefOf(std::uint32_t rgb) { return RgbOf(rgb); }

struct PixelImage {
  int width = 0;
  int height = 0;
  Layout layout = Layout::kX888;
  std::uint8_t* top = nullptr;  // first byte of the top row
  std::ptrdiff_t step = 0;      // from a row to the row below; negative for bottom-up storage
  const ColourTable* colours = nullptr;  // indexed layouts

  std::uint8_t* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * step; }
  int Bits() const { return BitsOf(layout); }
};

// The nearest entry of a table, with a small cache for the colours of one operation.
class NearestIndex {
 public:
  explicit NearestIndex(const ColourTable* table) : table_(table) {}
  std::uint32_t operator()(std::uint32_t rgb);

 private:
  const ColourTable* table_;
  std::array<std::uint32_t, 512> keys_{};
  std::array<std::uint16_t, 512> values_{};  // index + 1; 0 = empty
};

std::uint32_t NearestTableIndex(const ColourTable& table, std::uint32_t rgb);

// Stored value <-> colour for one pixel.
std::uint32_t LoadValue(const PixelImage& image, int x, int y);
void StoreValue(const PixelImage& image, int x, int y, std::uint32_t value);
std::uint32_t ValueToRgb(const PixelImage& image, std::uint32_t value);
std::uint32_t RgbToValue(Layout layout, const ColourTable* colours, std::uint32_t rgb);

// Rows. ReadValues reads n stored values from (x, y); PackValues writes n values into out as the
// row bytes of pixels x .. x + n - 1 would be laid out, out[0] being the byte that holds pixel x.
void ReadValues(const PixelImage& image, int x, int y, int n, std::uint32_t* values);
void PackValues(Layout layout, int x, const std::uint32_t* values, int n, std::uint8_t* out);
void ValuesToRgb(const PixelImage& image, const std::uint32_t* values, int n, std::uint32_t* rgb);
void RgbToValues(Layout layout, NearestIndex& nearest, const std::uint32_t* rgb, int n, std::uint32_t* values);

// The bytes of a row span: the byte holding pixel x up to the byte holding pixel x + n - 1.
inline std::size_t SpanFirstByte(Layout layout, int x) {
  return static_cast<std::size_t>((static_cast<std::int64_t>(x) * BitsOf(layout)) >> 3);
}
inline std::size_t SpanBytes(Layout layout, int x, int n) {
  const std::int64_t bits = BitsOf(layout);
  return static_cast<std::size_t>(((std::int64_t{x} + n) * bits + 7) / 8 - (std::int64_t{x} * bits) / 8);
}
// For the packed layouts, the bits of the first and the last byte of a span that belong to it.
std::uint8_t SpanFirstMask(Layout layout, int x);
std::uint8_t SpanLastMask(Layout layout, int x, int n);

// The stored value repeated over the bytes of a row: for a span starting at a pixel boundary,
// pattern[i] is the byte i of the span would hold if every pixel had the value (n bytes).
void FillPattern(Layout layout, std::uint32_t value, std::uint8_t* pattern, std::size_t n);

// Sets every pixel of a span to a value.
void FillSpan(const PixelImage& image, int y, int x, int n, std::uint32_t value);

}  // namespace platform::gdi
