// Text pixels: glyph runs, bars and background cells drawn into the bits of a bitmap through a
// list of clip rectangles. One-bit glyphs are stored in exactly the text colour's stored value;
// grey glyphs blend their coverage over what is there (at 8 bits and below the blend is turned
// back into the nearest colour of the table, so only table colours are written). Font engine
// lock held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/gdi/font_instance.h"

namespace platform::fonts {

struct TextTarget {
  std::uint8_t* top = nullptr;  // first byte of the top row
  std::ptrdiff_t stride = 0;    // bytes from a row to the row below
  int width = 0;
  int height = 0;
  int bpp = 32;          // 1, 4, 8, 16, 24 or 32
  bool rgb565 = false;   // 16 bits: 5-6-5 (else 5-5-5)
  // Up to 8 bits: the colours the stored values show (0x00RRGGBB), and the stored value for a
  // colour.
  const std::uint32_t* colours = nullptr;
  int colour_count = 0;
  std::uint32_t (*nearest)(const void* context, win::COLORREF colour) = nullptr;
  const void* nearest_context = nullptr;
  // Where drawing may land, in pixels of the bitmap (each inside it; they do not overlap).
  const win::RECT* clips = nullptr;
  int clip_count = 0;
};

// The stored value of a colour in the target's format (packing truncates the low bits).
std::uint32_t StoredValueOf(const TextTarget& target, win::COLORREF colour);

// Fills a rectangle (bitmap pixels, right and bottom exclusive) with a stored value, inside the
// target's clip and the extra clip rectangle when one is given.
void FillPixels(const TextTarget& target, const win::RECT& area, std::uint32_t value, const win::RECT* clip);

// Draws bytes of text with the pen starting at x on the baseline row y: one-bit glyphs in the
// stored value ink, grey glyphs blended with the colour inkColour. Each byte moves the pen by
// its advance, or by advances[i] when advances are given.
void DrawGlyphRun(const TextTarget& target, FontInstance& font, const std::uint8_t* text, int count, int x, int y,
                  const int* advances, win::COLORREF inkColour, std::uint32_t ink, const win::RECT* clip);

// The sum of the advances of a run of bytes.
long long RunExtent(FontInstance& font, const std::uint8_t* text, int count);

}  // namespace platform::fonts
