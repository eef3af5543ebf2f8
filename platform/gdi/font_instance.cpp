#include "platform/gdi/font_instance.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>

namespace platform::fonts {

// One cached bitmap, in the cache's list from the most to the least recently used.
struct FontInstance::GlyphEntry {
  GlyphBitmap bitmap;
  FontInstance* owner = nullptr;
  std::uint8_t byte = 0;
  GlyphEntry* newer = nullptr;
  GlyphEntry* older = nullptr;
  std::size_t Bytes() const { return bitmap.coverage.size() + sizeof(GlyphEntry); }
};

struct GlyphLru {
  using Entry = FontInstance::GlyphEntry;
  Entry* newest = nullptr;
  Entry* oldest = nullptr;
  std::size_t bytes = 0;

  void Unlink(Entry* e) {
    (e->newer != nullptr ? e->newer->older : newest) = e->older;
    (e->older != nullptr ? e->older->newer : oldest) = e->newer;
    e->newer = e->older = nullptr;
  }
  void PushNewest(Entry* e) {
    e->older = newest;
    e->newer = nullptr;
    if (newest != nullptr) newest->newer = e;
    newest = e;
    if (oldest == nullptr) oldest = e;
  }
  void Touch(Entry* e) {
    if (e == newest) return;
    Unlink(e);
    PushNewest(e);
  }
  void Remove(Entry* e) {
    Unlink(e);
    bytes -= e->Bytes();
    e->owner->m_glyphs[e->byte] = nullptr;
    delete e;
  }
  void Insert(Entry* e) {
    PushNewest(e);
    bytes += e->Bytes();
    Trim(e);
  }
  // Gives an entry its bitmap.
  void Resize(Entry* e, GlyphBitmap bitmap) {
    bytes -= e->Bytes();
    e->bitmap = std::move(bitmap);
    bytes += e->Bytes();
    Trim(e);
  }
  void Trim(Entry* keep) {
    while (bytes > kGlyphCacheBytes && oldest != nullptr && oldest != keep) Remove(oldest);
  }
};

namespace {

GlyphLru& Lru() {
  static GlyphLru lru;
  return lru;
}

// A glyph larger than this on either side is not drawn (only broken fonts have one).
int MaxGlyphSide(int ppem) { return std::min(4096, std::max(64, 4 * ppem)); }

}  // namespace

std::size_t CachedGlyphBytes() { return Lru().bytes; }

int ScaleToPixels(long long value, int ppem, int unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  const long long n = value * ppem;
  const long long magnitude = (2 * (n < 0 ? -n : n) + unitsPerEm) / (2LL * unitsPerEm);
  return static_cast<int>(n < 0 ? -magnitude : magnitude);
}

FontInstance::FontInstance(FontFace* face, int ppem, bool syntheticBold, bool syntheticItalic, bool mono)
    : m_face(face), m_syntheticBold(syntheticBold), m_syntheticItalic(syntheticItalic), m_mono(mono) {
  // Logical fonts keep to kMaxPpem; a face used directly may go up to FreeType's own limit.
  m_metrics.ppem = std::clamp(ppem, kMinPpem, 16384);
  FT_Face handle = m_face->Handle();
  if (FT_New_Size(handle, &m_size) != 0) m_size = nullptr;
  if (m_size != nullptr) {
    FT_Activate_Size(m_size);
    if (FT_Set_Pixel_Sizes(handle, 0, static_cast<FT_UInt>(m_metrics.ppem)) != 0) {
      FT_Done_Size(m_size);
      m_size = nullptr;
    }
  }
  ComputeMetrics();
}

FontInstance::~FontInstance() {
  for (GlyphEntry* entry : m_glyphs)
    if (entry != nullptr) Lru().Remove(entry);
  if (m_size != nullptr) FT_Done_Size(m_size);
}

void FontInstance::ComputeMetrics() {
  const FaceTables& t = m_face->Tables();
  PixelMetrics& m = m_metrics;
  const int ppem = m.ppem;
  const int em = t.unitsPerEm;
  auto scale = [&](long long v) { return ScaleToPixels(v, ppem, em); };
  if (t.cellFromTables) {
    m.height = scale(static_cast<long long>(t.cellAscent) + t.cellDescent);
    m.ascent = scale(t.cellAscent);
  } else {
    int ascent = 0;
    int descent = 0;
    if (m_size != nullptr) {
      ascent = static_cast<int>((m_size->metrics.ascender + 63) >> 6);
      descent = static_cast<int>((-m_size->metrics.descender + 63) >> 6);
    }
    if (ascent < 0 || descent < 0 || ascent + descent <= 0 || ascent + descent > 4 * ppem) {
      ascent = ppem * 4 / 5;
      descent = ppem - ascent;
    }
    m.height = ascent + descent;
    m.ascent = ascent;
  }
  m.height = std::max(m.height, 1);
  m.ascent = std::clamp(m.ascent, 0, m.height);
  m.descent = m.height - m.ascent;
  m.internalLeading = m.height - ppem;
  m.externalLeading = std::max(0, scale(t.externalLeading));
  m.boldExtra = m_syntheticBold ? std::max(1, (ppem + 12) / 24) : 0;
  m.aveCharWidth = t.avgCharWidth > 0 ? scale(t.avgCharWidth) + m.boldExtra : Advance('x');
  m.maxCharWidth = t.maxAdvance > 0 ? scale(t.maxAdvance) + m.boldExtra : ppem;

  m.underlineRows = std::max(1, scale(t.underlineThickness));
  m.underlineOffset = -scale(t.underlinePosition);
  // The bar stays inside the cell.
  if (m.underlineOffset + m.underlineRows > m.descent) m.underlineOffset = m.descent - m.underlineRows;
  if (m.underlineOffset < -m.ascent) m.underlineOffset = -m.ascent;
  m.strikeoutRows = std::max(1, scale(t.strikeoutSize));
  m.strikeoutOffset = -scale(t.strikeoutPosition);
  if (m.strikeoutOffset < -m.ascent) m.strikeoutOffset = -m.ascent;
  if (m.strikeoutOffset + m.strikeoutRows > m.descent) m.strikeoutOffset = m.descent - m.strikeoutRows;
}

bool FontInstance::LoadGlyph(std::uint8_t byte, bool render) {
  m_advanceKnown[byte] = true;
  m_advances[byte] = 0;
  // Every rendered byte gets an entry, an empty one too, so blanks and broken glyphs are not
  // loaded again.
  GlyphEntry* entry = nullptr;
  if (render) {
    entry = new GlyphEntry();
    entry->owner = this;
    entry->byte = byte;
    m_glyphs[byte] = entry;
    Lru().Insert(entry);
  }
  if (m_size == nullptr) return false;
  FT_Face face = m_face->Handle();
  FT_Activate_Size(m_size);
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (m_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, m_face->GlyphIndexOfByte(byte), flags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (m_syntheticItalic) FT_GlyphSlot_Oblique(slot);
    if (m_syntheticBold) FT_Outline_EmboldenXY(&slot->outline, m_metrics.boldExtra * 64, 0);
  }
  const long advance = (slot->advance.x + 32) >> 6;
  m_advances[byte] = static_cast<std::int32_t>(std::clamp<long>(advance, 0, 1L << 20)) + m_metrics.boldExtra;
  if (!render) return true;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  const long side = MaxGlyphSide(m_metrics.ppem);
  if ((box.xMax - box.xMin) / 64 > side || (box.yMax - box.yMin) / 64 > side) return true;
  if (FT_Render_Glyph(slot, m_mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return true;
  const FT_Bitmap& source = slot->bitmap;
  GlyphBitmap bitmap;
  bitmap.left = slot->bitmap_left;
  bitmap.top = slot->bitmap_top;
  bitmap.width = static_cast<int>(source.width);
  bitmap.rows = static_cast<int>(source.rows);
  bitmap.coverage.assign(static_cast<std::size_t>(bitmap.width) * bitmap.rows, 0);
  for (int y = 0; y < bitmap.rows; ++y) {
    const unsigned char* row = source.buffer + static_cast<long>(y) * source.pitch;
    std::uint8_t* out = bitmap.coverage.data() + static_cast<std::size_t>(y) * bitmap.width;
    if (source.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = 0; x < bitmap.width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
    } else if (source.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const int levels = source.num_grays > 1 ? source.num_grays - 1 : 255;
      for (int x = 0; x < bitmap.width; ++x) out[x] = static_cast<std::uint8_t>(row[x] * 255 / levels);
    }
  }
  Lru().Resize(entry, std::move(bitmap));
  return true;
}

int FontInstance::Advance(std::uint8_t byte) {
  if (!m_advanceKnown[byte]) LoadGlyph(byte, false);
  return m_advances[byte];
}

const GlyphBitmap* FontInstance::Glyph(std::uint8_t byte) {
  if (GlyphEntry* entry = m_glyphs[byte]) {
    Lru().Touch(entry);
    return &entry->bitmap;
  }
  LoadGlyph(byte, true);
  return &m_glyphs[byte]->bitmap;
}

}  // namespace platform::fonts
