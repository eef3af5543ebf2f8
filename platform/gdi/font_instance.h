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
  int internal_leading = 0;
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  // Bars: the first row as an offset from the baseline (rows below it positive) and the rows.
  int underline_offset = 0;
  int underline_rows = 1;
  int strikeout_offset = 0;
  int strikeout_rows = 1;
  int bold_extra = 0;  // pixels that synthetic emboldening adds to every advance
};

struct GlyphBitmap {
  int left = 0;  // first column, from the pen position
  int top = 0;   // rows above the baseline of the first row
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // width x rows, 0 to 255 (one-bit glyphs: 0 or 255)
};

// A face value in font units at a size: rounded to the nearest pixel, halves away from zero.
int ScaleToPixels(long long value, int ppem, int units_per_em);

class FontInstance {
 public:
  FontInstance(FontFace* face, int ppem, bool synthetic_bold, bool synthetic_italic, bool mono);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const FontFace& face() const { return *face_; }
  bool mono() const { return mono_; }
  bool synthetic_bold() const { return synthetic_bold_; }
  bool synthetic_italic() const { return synthetic_italic_; }
  const PixelMetrics& metrics() const { return metrics_; }

  // The hinted advance of a byte in whole pixels.
  int Advance(std::uint8_t byte);
  // The bitmap of a byte's glyph; it stays valid until the next Glyph call of any instance.
  const GlyphBitmap* Glyph(std::uint8_t byte);

 private:
  struct GlyphEntry;
  friend struct GlyphLru;

  bool LoadGlyph(std::uint8_t byte, bool render);
  void ComputeMetrics();

  FontFace* face_;
  FT_Size size_ = nullptr;
  bool synthetic_bold_;
  bool synthetic_italic_;
  bool mono_;
  PixelMetrics metrics_;
  std::int32_t advances_[256] = {};
  bool advance_known_[256] = {};
  GlyphEntry* glyphs_[256] = {};
};

// Glyph bitmaps the cache holds now, in bytes (for tests of its bound).
std::size_t CachedGlyphBytes();

}  // namespace platform::fonts
