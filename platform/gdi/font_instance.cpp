/*
 * Scales a face to one pixel size and loads glyphs on demand. The constructor gives the instance
 * its own FreeType size and computes the pixel metrics; Advance then loads a glyph for its width
 * alone, while Glyph also renders it and keeps the bitmap. Bitmaps live in one list shared by the
 * instances, and each entry is also held in its owner's glyphs_ slot, so list and slot must change
 * together. Instances can share a face, so a load activates its own size first.
 */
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
  // With byte, names the slot owner->glyphs_[byte] that Remove has to clear.
  FontInstance* owner = nullptr;
  std::uint8_t byte = 0;
  GlyphEntry* newer = nullptr;
  GlyphEntry* older = nullptr;
  // Counts the entry itself too, so empty glyphs also use up the bound. The bitmap may change only
  // through Resize, or the running total would drift.
  std::size_t Bytes() const { return bitmap.coverage.size() + sizeof(GlyphEntry); }
};

// Owns the linked entries; bytes is the sum of their Bytes(). Both ends are null when the list is
// empty.
struct GlyphLru {
  using Entry = FontInstance::GlyphEntry;
  Entry* newest = nullptr;
  Entry* oldest = nullptr;
  std::size_t bytes = 0;

  // At an end of the list there is no neighbour, so newest or oldest is updated instead. The byte
  // total is untouched, which lets Touch reuse this for a move.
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
  // Frees an entry and empties its owner's slot, so the next Glyph call for that byte renders
  // again instead of following a dead pointer.
  void Remove(Entry* e) {
    Unlink(e);
    bytes -= e->Bytes();
    e->owner->glyphs_[e->byte] = nullptr;
    delete e;
  }
  void Insert(Entry* e) {
    PushNewest(e);
    bytes += e->Bytes();
    Trim(e);
  }
  // Gives an entry its bitmap.
  void Resize(Entry* e, GlyphBitmap bitmap) {
    // The old size must come off before the bitmap is replaced, since Bytes() reads the current
    // one.
    bytes -= e->Bytes();
    e->bitmap = std::move(bitmap);
    bytes += e->Bytes();
    Trim(e);
  }
  // Drops entries from the oldest end until the total fits. It stops at keep, so the glyph being
  // loaded survives even when it exceeds the bound alone.
  void Trim(Entry* keep) {
    while (bytes > kGlyphCacheBytes && oldest != nullptr && oldest != keep) Remove(oldest);
  }
};

namespace {

GlyphLru& Lru() {
  // Never destroyed: instances may still be released during static destruction.
  static GlyphLru* lru = new GlyphLru;
  return *lru;
}

// A glyph larger than this on either side is not drawn (only broken fonts have one).
int MaxGlyphSide(int ppem) { return std::min(4096, std::max(64, 4 * ppem)); }

}  // namespace

std::size_t CachedGlyphBytes() { return Lru().bytes; }

// Rounding is done on the magnitude, so both signs behave alike: 1024 units at 15 ppem in an em of
// 2048 is 7.5 and gives 8, and -1024 gives -8.
int ScaleToPixels(long long value, int ppem, int units_per_em) {
  if (units_per_em <= 0) return 0;
  const long long n = value * ppem;
  const long long magnitude = (2 * (n < 0 ? -n : n) + units_per_em) / (2LL * units_per_em);
  return static_cast<int>(n < 0 ? -magnitude : magnitude);
}

FontInstance::FontInstance(FontFace* face, int ppem, bool synthetic_bold, bool synthetic_italic, bool mono)
    : face_(face), synthetic_bold_(synthetic_bold), synthetic_italic_(synthetic_italic), mono_(mono) {
  // Logical fonts keep to kMaxPpem; a face used directly may go up to FreeType's own limit.
  metrics_.ppem = std::clamp(ppem, kMinPpem, 16384);
  FT_Face handle = face_->handle();
  // A new size is not active by itself, and FT_Set_Pixel_Sizes changes the active one, hence the
  // activation below. On failure size_ stays null: metrics are still computed, but glyphs come out
  // empty with zero advance.
  if (FT_New_Size(handle, &size_) != 0) size_ = nullptr;
  if (size_ != nullptr) {
    FT_Activate_Size(size_);
    if (FT_Set_Pixel_Sizes(handle, 0, static_cast<FT_UInt>(metrics_.ppem)) != 0) {
      FT_Done_Size(size_);
      size_ = nullptr;
    }
  }
  // Comes last because it reads size_ and may call Advance.
  ComputeMetrics();
}

FontInstance::~FontInstance() {
  // Entries must leave the shared list now, or a later trim would write to a destroyed owner.
  for (GlyphEntry* entry : glyphs_)
    if (entry != nullptr) Lru().Remove(entry);
  if (size_ != nullptr) FT_Done_Size(size_);
}

void FontInstance::ComputeMetrics() {
  const FaceTables& t = face_->tables();
  PixelMetrics& m = metrics_;
  const int ppem = m.ppem;
  const int em = t.units_per_em;
  auto scale = [&](long long v) { return ScaleToPixels(v, ppem, em); };
  if (t.cell_from_tables) {
    // The sum is scaled as a whole. An ascent of 1854 and descent of 434 at 16 ppem (em 2048) give
    // height 18 and ascent 14, so the descent below becomes 4, where scaling it alone would give
    // 3.
    m.height = scale(static_cast<long long>(t.cell_ascent) + t.cell_descent);
    m.ascent = scale(t.cell_ascent);
  } else {
    int ascent = 0;
    int descent = 0;
    if (size_ != nullptr) {
      // FreeType's size metrics are in 1/64 pixel; adding 63 rounds up.
      ascent = static_cast<int>((size_->metrics.ascender + 63) >> 6);
      descent = static_cast<int>((-size_->metrics.descender + 63) >> 6);
    }
    // Also taken when there is no size. At 20 ppem the split is 16 above and 4 below.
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
  m.internal_leading = m.height - ppem;
  m.external_leading = std::max(0, scale(t.external_leading));
  // One pixel up to 35 ppem, two from 36. Must be set before Advance('x') below, which includes
  // it.
  m.bold_extra = synthetic_bold_ ? std::max(1, (ppem + 12) / 24) : 0;
  m.ave_char_width = t.avg_char_width > 0 ? scale(t.avg_char_width) + m.bold_extra : Advance('x');
  m.max_char_width = t.max_advance > 0 ? scale(t.max_advance) + m.bold_extra : ppem;

  m.underline_rows = std::max(1, scale(t.underline_thickness));
  // The sign flips because font units count upwards and rows count downwards. With a descent of 4,
  // an offset of 3 and 2 rows, the bar is then moved up to offset 2.
  m.underline_offset = -scale(t.underline_position);
  // The bar stays inside the cell.
  if (m.underline_offset + m.underline_rows > m.descent) m.underline_offset = m.descent - m.underline_rows;
  if (m.underline_offset < -m.ascent) m.underline_offset = -m.ascent;
  m.strikeout_rows = std::max(1, scale(t.strikeout_size));
  m.strikeout_offset = -scale(t.strikeout_position);
  if (m.strikeout_offset < -m.ascent) m.strikeout_offset = -m.ascent;
  if (m.strikeout_offset + m.strikeout_rows > m.descent) m.strikeout_offset = m.descent - m.strikeout_rows;
}

// Records the advance as known and zero before anything can fail, so a failed load is not
// repeated. With render set, the byte's slot must be empty, as Glyph ensures.
bool FontInstance::LoadGlyph(std::uint8_t byte, bool render) {
  advance_known_[byte] = true;
  advances_[byte] = 0;
  // Every rendered byte gets an entry, an empty one too, so blanks and broken glyphs are not
  // loaded again.
  GlyphEntry* entry = nullptr;
  if (render) {
    entry = new GlyphEntry();
    entry->owner = this;
    entry->byte = byte;
    glyphs_[byte] = entry;
    Lru().Insert(entry);
  }
  if (size_ == nullptr) return false;
  FT_Face face = face_->handle();
  // Another instance of the same face may have left its own size active.
  FT_Activate_Size(size_);
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, face_->GlyphIndexOfByte(byte), flags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (synthetic_italic_) FT_GlyphSlot_Oblique(slot);
    // Widens the outline by the same whole pixels that are added to the advance, in 1/64 pixel
    // units.
    if (synthetic_bold_) FT_Outline_EmboldenXY(&slot->outline, metrics_.bold_extra * 64, 0);
  }
  // Rounds to the nearest pixel: 480/64 is 7.5 and gives 8.
  const long advance = (slot->advance.x + 32) >> 6;
  advances_[byte] = static_cast<std::int32_t>(std::clamp<long>(advance, 0, 1L << 20)) + metrics_.bold_extra;
  if (!render) return true;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  const long side = MaxGlyphSide(metrics_.ppem);
  // Checked before rendering, so an oversized outline costs no bitmap memory. The limit is 64 at
  // 10 ppem and 400 at 100 ppem.
  if ((box.xMax - box.xMin) / 64 > side || (box.yMax - box.yMin) / 64 > side) return true;
  if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return true;
  const FT_Bitmap& source = slot->bitmap;
  GlyphBitmap bitmap;
  bitmap.left = slot->bitmap_left;
  bitmap.top = slot->bitmap_top;
  bitmap.width = static_cast<int>(source.width);
  bitmap.rows = static_cast<int>(source.rows);
  bitmap.coverage.assign(static_cast<std::size_t>(bitmap.width) * bitmap.rows, 0);
  for (int y = 0; y < bitmap.rows; ++y) {
    // Source rows can be padded, so they advance by pitch; the copy is packed to width.
    const unsigned char* row = source.buffer + static_cast<long>(y) * source.pitch;
    std::uint8_t* out = bitmap.coverage.data() + static_cast<std::size_t>(y) * bitmap.width;
    if (source.pixel_mode == FT_PIXEL_MODE_MONO) {
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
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
  if (!advance_known_[byte]) LoadGlyph(byte, false);
  return advances_[byte];
}

const GlyphBitmap* FontInstance::Glyph(std::uint8_t byte) {
  if (GlyphEntry* entry = glyphs_[byte]) {
    Lru().Touch(entry);
    return &entry->bitmap;
  }
  LoadGlyph(byte, true);
  // Not null even after a failed load, because LoadGlyph fills the slot first and trimming spares
  // that entry.
  return &glyphs_[byte]->bitmap;
}

}  // namespace platform::fonts
