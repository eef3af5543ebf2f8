/*
 * Writes glyph runs and solid rectangles straight into bitmap memory at 1 to 32 bits per pixel.
 * FillPixels and DrawGlyphRun hand their boxes to ForEachClip, which passes back only the parts
 * inside the bitmap, the extra clip and the clip list, so the pixel loops do no bounds checks.
 * Store and Load know the pixel layouts, while 32-bit targets take direct loops. Grey glyph pixels
 * are read back as a colour, mixed with the ink and packed again by StoredValueOf.
 */
#include "platform/gdi/text_render.h"

#include <algorithm>

namespace platform::fonts {
namespace {

// Edges are 64-bit so that a pen far outside the bitmap plus a glyph's size does not overflow
// before clipping. Right and bottom are exclusive.
struct Box {
  long long left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

// Boxes that do not meet give left past right or top past bottom, which Empty reports; test it
// before looping.
Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Box BoxOf(const win::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The stride is signed, so rows that run backwards in memory work with a negative one.
std::uint8_t* RowOf(const TextTarget& t, long long y) { return t.top + static_cast<std::ptrdiff_t>(y) * t.stride; }

// x must already be clipped to the row. Pixels narrower than a byte are merged into it, leaving
// their neighbours as they were.
void Store(const TextTarget& t, std::uint8_t* row, long long x, std::uint32_t value) {
  switch (t.bpp) {
    case 32:
      reinterpret_cast<std::uint32_t*>(row)[x] = value;
      return;
    case 24: {
      std::uint8_t* p = row + x * 3;
      // Blue comes first in memory, then green and red, because value is 0x00RRGGBB.
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>(value >> 8);
      p[2] = static_cast<std::uint8_t>(value >> 16);
      return;
    }
    case 16:
      reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(value);
      return;
    case 8:
      row[x] = static_cast<std::uint8_t>(value);
      return;
    case 4: {
      std::uint8_t& b = row[x >> 1];
      // The even pixel of a pair is the high half of the byte: x = 5 changes the low half of byte
      // 2.
      b = (x & 1) != 0 ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F))
                       : static_cast<std::uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
      return;
    }
    case 1: {
      // The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20.
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      std::uint8_t& b = row[x >> 3];
      b = (value & 1) != 0 ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
      return;
    }
    default:
      return;
  }
}

std::uint32_t Load(const TextTarget& t, const std::uint8_t* row, long long x) {
  switch (t.bpp) {
    case 32:
      return reinterpret_cast<const std::uint32_t*>(row)[x];
    case 24: {
      const std::uint8_t* p = row + x * 3;
      return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    }
    case 16:
      return reinterpret_cast<const std::uint16_t*>(row)[x];
    case 8:
      return row[x];
    case 4:
      return (x & 1) != 0 ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default:
      return 0;
  }
}

// The colour a stored value shows (expanding leaves the low bits 0).
win::COLORREF ColourOf(const TextTarget& t, std::uint32_t value) {
  switch (t.bpp) {
    case 32:
    case 24:
      // A COLORREF has red in its low byte while the stored value has blue there, so the channels
      // change places.
      return win::RGB(static_cast<win::BYTE>(value >> 16), static_cast<win::BYTE>(value >> 8),
                      static_cast<win::BYTE>(value));
    case 16:
      if (t.rgb565)
        return win::RGB(static_cast<win::BYTE>((value >> 8) & 0xF8), static_cast<win::BYTE>((value >> 3) & 0xFC),
                        static_cast<win::BYTE>((value << 3) & 0xF8));
      // The top five bits of each channel survive: white, 0x7FFF, comes back as 248, 248, 248.
      return win::RGB(static_cast<win::BYTE>((value >> 7) & 0xF8), static_cast<win::BYTE>((value >> 2) & 0xF8),
                      static_cast<win::BYTE>((value << 3) & 0xF8));
    default:
      // A value past the end of the table, or a target with no table, counts as black.
      if (t.colours != nullptr && static_cast<int>(value) < t.colour_count) {
        const std::uint32_t rgb = t.colours[value];
        return win::RGB(static_cast<win::BYTE>(rgb >> 16), static_cast<win::BYTE>(rgb >> 8),
                        static_cast<win::BYTE>(rgb));
      }
      return 0;
  }
}

// Adding 127 rounds to the nearest value. Alpha 0 gives exactly under and 255 exactly ink; ink 255
// over 0 at alpha 128 gives 128.
win::BYTE Mix(win::BYTE ink, win::BYTE under, unsigned alpha) {
  return static_cast<win::BYTE>((ink * alpha + under * (255 - alpha) + 127) / 255);
}

// The clip boxes of the target cut by the extra clip rectangle.
template <typename F>
void ForEachClip(const TextTarget& t, const win::RECT* clip, const Box& area, F&& draw) {
  Box bounds{0, 0, t.width, t.height};
  Box wanted = Intersect(area, bounds);
  if (clip != nullptr) wanted = Intersect(wanted, BoxOf(*clip));
  if (wanted.Empty()) return;
  // The clip rectangles must not overlap: a pixel covered by two of them would have its grey
  // coverage blended twice.
  for (int i = 0; i < t.clip_count; ++i) {
    Box part = Intersect(wanted, BoxOf(t.clips[i]));
    if (!part.Empty()) draw(part);
  }
}

}  // namespace

// In 5-6-5, RGB(255, 128, 0) becomes 31 << 11 | 32 << 5, or 0xFC00. At 8 bits and below the
// target's nearest callback picks the value, and without one it is 0.
std::uint32_t StoredValueOf(const TextTarget& t, win::COLORREF colour) {
  const std::uint32_t r = win::GetRValue(colour), g = win::GetGValue(colour), b = win::GetBValue(colour);
  switch (t.bpp) {
    case 32:
    case 24:
      return (r << 16) | (g << 8) | b;
    case 16:
      return t.rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default:
      return t.nearest != nullptr ? t.nearest(t.nearest_context, colour) : 0;
  }
}

// value must already be in the target's format, as StoredValueOf returns it; an empty area draws
// nothing.
void FillPixels(const TextTarget& t, const win::RECT& area, std::uint32_t value, const win::RECT* clip) {
  ForEachClip(t, clip, BoxOf(area), [&](const Box& part) {
    for (long long y = part.top; y < part.bottom; ++y) {
      std::uint8_t* row = RowOf(t, y);
      if (t.bpp == 32) {
        std::fill(reinterpret_cast<std::uint32_t*>(row) + part.left, reinterpret_cast<std::uint32_t*>(row) + part.right,
                  value);
        continue;
      }
      for (long long x = part.left; x < part.right; ++x) Store(t, row, x, value);
    }
  });
}

// Uses the same advances as DrawGlyphRun without an advance array, so the sum is the distance the
// pen moves there. A count of 0 gives 0.
long long RunExtent(FontInstance& font, const std::uint8_t* text, int count) {
  long long extent = 0;
  for (int i = 0; i < count; ++i) extent += font.Advance(text[i]);
  return extent;
}

// ink must be the stored form of inkColour for this target, since solid pixels use the one and
// blended pixels the other. When advances is given it needs count entries.
void DrawGlyphRun(const TextTarget& t, FontInstance& font, const std::uint8_t* text, int count, int x, int y,
                  const int* advances, win::COLORREF inkColour, std::uint32_t ink, const win::RECT* clip) {
  const bool mono = font.mono();
  long long pen = x;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = text[i];
    const long long advance = advances != nullptr ? advances[i] : font.Advance(byte);
    const GlyphBitmap* glyph = font.Glyph(byte);
    // A glyph without pixels skips the drawing, but its advance still moves the pen below.
    if (glyph->width > 0 && glyph->rows > 0) {
      const long long gx = pen + glyph->left;
      // glyph->top counts rows up from the baseline: with y = 20 and top = 9 the first row is 11.
      const long long gy = static_cast<long long>(y) - glyph->top;
      Box box{gx, gy, gx + glyph->width, gy + glyph->rows};
      ForEachClip(t, clip, box, [&](const Box& part) {
        for (long long row = part.top; row < part.bottom; ++row) {
          std::uint8_t* out = RowOf(t, row);
          // Subtracting gx lets cover be indexed by bitmap column. For a glyph 8 wide at gx = 100,
          // on its third row, cover[103] is coverage entry 2 * 8 + 3 = 19.
          const std::uint8_t* cover = glyph->coverage.data() + (row - gy) * glyph->width - gx;
          if (t.bpp == 32) {
            // The common case without the per-pixel format switch: the same values as below.
            auto* pixels = reinterpret_cast<std::uint32_t*>(out);
            const win::BYTE ir = win::GetRValue(inkColour), ig = win::GetGValue(inkColour), ib = win::GetBValue(inkColour);
            for (long long col = part.left; col < part.right; ++col) {
              const unsigned a = cover[col];
              if (a == 0) continue;
              // In a one-bit font any nonzero coverage is full ink, so its edges are not blended.
              if (mono || a == 255) {
                pixels[col] = ink;
                continue;
              }
              const std::uint32_t under = pixels[col];
              pixels[col] = (std::uint32_t{Mix(ir, static_cast<win::BYTE>(under >> 16), a)} << 16) |
                            (std::uint32_t{Mix(ig, static_cast<win::BYTE>(under >> 8), a)} << 8) |
                            Mix(ib, static_cast<win::BYTE>(under), a);
            }
            continue;
          }
          for (long long col = part.left; col < part.right; ++col) {
            const unsigned a = cover[col];
            if (a == 0) continue;
            if (mono || a == 255) {
              Store(t, out, col, ink);
              continue;
            }
            // The mix needs real channels, so the stored value is first turned into the colour it
            // shows; mixing colour-table indices would give unrelated colours.
            const win::COLORREF under = ColourOf(t, Load(t, out, col));
            const win::COLORREF mixed =
                win::RGB(Mix(win::GetRValue(inkColour), win::GetRValue(under), a),
                         Mix(win::GetGValue(inkColour), win::GetGValue(under), a),
                         Mix(win::GetBValue(inkColour), win::GetBValue(under), a));
            Store(t, out, col, StoredValueOf(t, mixed));
          }
        }
      });
    }
    pen += advance;
  }
}

}  // namespace platform::fonts
