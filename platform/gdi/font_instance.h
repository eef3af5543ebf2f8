// A face at one size (pixels per em), style and quality: its metrics in pixels, the hinted
// advance of every byte of text, and its glyph bitmaps in a bounded cache shared by all
// instances (least recently used glyphs go first). Everything here runs with the font engine's
// lock held.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/font_face.h"

typedef struct FT_SizeRec_* FT_Size;

namespace platform::fonts {

// Pixel sizes are kept to this range, so a huge size cannot ask for huge glyph bitmaps.
inline constexpr int kMinPpem = 1;
inline constexpr int kMaxPpem = 1000;
// Bytes of glyph bitmaps the cache keeps before it drops the least recently used.
inline constexpr std::size_t kGlyphCacheBytes = 8u << 20;

struct PixelMetrics {
  int ppem = 0;
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  // Bars: the first row as an offset from the baseline (rows below it positive) and the rows.
  int underlineOffset = 0;
  int underlineRows = 1;
  int strikeoutOffset = 0;
  int strikeoutRows = 1;
  int boldExtra = 0;  // pixels that synthetic emboldening adds to every advance
};

struct GlyphBitmap {
  int left = 0;  // first column, from the pen position
  int top = 0;   // rows above the baseline of the first row
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // width x rows, 0 to 255 (one-bit glyphs: 0 or 255)
};

// A face value in font units at a size: rounded to the nearest pixel, halves away from zero.
int ScaleToPixels(long long value, int ppem, int unitsPerEm);

class FontInstance {
 public:
  FontInstance(FontFace* face, int ppem, bool syntheticBold, bool syntheticItalic, bool mono);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const FontFace& Face() const { return *m_face; }
  bool Mono() const { return m_mono; }
  bool SyntheticBold() const { return m_syntheticBold; }
  bool SyntheticItalic() const { return m_syntheticItalic; }
  const PixelMetrics& Metrics() const { return m_metrics; }

  // The hinted advance of a byte in whole pixels.
  int Advance(std::uint8_t byte);
  // The bitmap of a byte's glyph; it stays valid until the next Glyph call of any instance.
  const GlyphBitmap* Glyph(std::uint8_t byte);

 private:
  struct GlyphEntry;
  friend struct GlyphLru;

  bool LoadGlyph(std::uint8_t byte, bool render);
  void ComputeMetrics();

  FontFace* m_face;
  FT_Size m_size = nullptr;
  bool m_syntheticBold;
  bool m_syntheticItalic;
  bool m_mono;
  PixelMetrics m_metrics;
  std::int32_t m_advances[256] = {};
  bool m_advanceKnown[256] = {};
  GlyphEntry* m_glyphs[256] = {};
};

// Glyph bitmaps the cache holds now, in bytes (for tests of its bound).
std::size_t CachedGlyphBytes();

}  // namespace platform::fonts
