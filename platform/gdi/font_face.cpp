/*
 * Turns a FreeType face into two ready-made tables: face-wide measures in font units, and a glyph
 * index for each byte of text. Both open functions get the library, make the face and reject an
 * unusable one before the private constructor takes ownership. The constructor then runs
 * ReadTables and MapBytes in that order, because MapBytes masks the first and last character that
 * ReadTables stored. Later lookups read these stored results and do not go back to FreeType.
 */
#include "platform/gdi/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>

#include "platform/gdi/font_codepage.h"
#include "platform/gdi/font_library.h"

namespace platform::fonts {
namespace {

// Bitmap-only faces are refused because the tables are in font units. At least one glyph is
// required so that index 0, the fallback of MapBytes, exists.
bool UsableFace(FT_Face face) { return face != nullptr && FT_IS_SCALABLE(face) && face->num_glyphs > 0; }

}  // namespace

FontFace::FontFace(FT_Face face, std::string file, std::vector<std::uint8_t> bytes)
    : face_(face), file_(std::move(file)), bytes_(std::move(bytes)) {
  ReadTables();
  MapBytes();
}

// The body runs before the members are destroyed, so FreeType lets go of the face while bytes_,
// which it reads for a memory face, is still there. FT_Done_Face also frees the sizes made on the
// face, so a FontInstance must be gone before its face.
FontFace::~FontFace() {
  if (face_ != nullptr) FT_Done_Face(face_);
}

std::unique_ptr<FontFace> FontFace::OpenFile(const std::string& path, int index) {
  FT_Library library = FreeTypeLibrary();
  if (library == nullptr || path.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
  // No FontFace owns the handle yet, so a rejected face has to be released by hand.
  if (!UsableFace(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  return std::unique_ptr<FontFace>(new FontFace(face, path, {}));
}

std::unique_ptr<FontFace> FontFace::OpenMemory(std::vector<std::uint8_t> bytes) {
  FT_Library library = FreeTypeLibrary();
  if (library == nullptr || bytes.empty()) return nullptr;
  FT_Face face = nullptr;
  // The bytes move into the face object below; their address does not change with the move.
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) return nullptr;
  if (!UsableFace(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  return std::unique_ptr<FontFace>(new FontFace(face, "", std::move(bytes)));
}

void FontFace::ReadTables() {
  FaceTables& t = tables_;
  // The fallback keeps the em above zero for later divisions.
  t.units_per_em = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
  const int em = t.units_per_em;
  auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. Treating it as null sends the code
  // below to its fallbacks.
  if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;
  auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST));
  auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HEAD));

  const int hheaAscent = hhea != nullptr ? hhea->Ascender : 0;
  // The hhea descender is negative below the baseline; negated, it adds to the ascender to give
  // the line height.
  const int hheaDescent = hhea != nullptr ? -hhea->Descender : 0;
  const int hheaGap = hhea != nullptr ? std::max<int>(0, hhea->Line_Gap) : 0;
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    t.cell_from_tables = true;
    t.cell_ascent = os2->usWinAscent;
    t.cell_descent = os2->usWinDescent;
  } else if (hheaAscent + hheaDescent > 0) {
    t.cell_from_tables = true;
    t.cell_ascent = hheaAscent;
    t.cell_descent = hheaDescent;
  }
  // With a gap of 67, a cell of 2300 and an hhea line of 2288, the cell already holds 12 units of
  // the gap and 55 remain. Without hhea the result is 0.
  if (t.cell_from_tables)
    t.external_leading = std::max(0, hheaGap - ((t.cell_ascent + t.cell_descent) - (hheaAscent + hheaDescent)));

  t.max_advance = hhea != nullptr ? hhea->advance_Width_Max : face_->max_advance_width;
  t.fixed_pitch = FT_IS_FIXED_WIDTH(face_);
  const char* format = FT_Get_Font_Format(face_);
  t.true_type = format != nullptr && std::strcmp(format, "TrueType") == 0;
  t.italic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // A first guess from the style flag; a usWeightClass from 1 to 1000 replaces it below.
  t.weight = (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
  t.underline_thickness = face_->underline_thickness > 0 ? face_->underline_thickness : std::max(1, em / 20);
  // The post table gives the top of the bar; FreeType's own value is its centre.
  t.underline_position = post != nullptr ? post->underlinePosition
                                        : face_->underline_position + t.underline_thickness / 2;
  t.bbox_x_min = static_cast<int>(face_->bbox.xMin);
  t.bbox_y_min = static_cast<int>(face_->bbox.yMin);
  t.bbox_x_max = static_cast<int>(face_->bbox.xMax);
  t.bbox_y_max = static_cast<int>(face_->bbox.yMax);
  if (hhea != nullptr) {
    t.mac_ascent = hhea->Ascender;
    t.mac_descent = hhea->Descender;
    t.mac_line_gap = hhea->Line_Gap;
    t.caret_slope_rise = hhea->caret_Slope_Rise;
    t.caret_slope_run = hhea->caret_Slope_Run;
  }
  // italicAngle is 16.16 fixed point, so -12 degrees is stored as -786432 and becomes -120 tenths.
  // The product is widened first to avoid overflow.
  if (post != nullptr) t.italic_angle_tenths = static_cast<int>((static_cast<long long>(post->italicAngle) * 10) / 65536);
  if (head != nullptr) t.lowest_rec_ppem = head->Lowest_Rec_PPEM;

  if (os2 != nullptr) {
    t.avg_char_width = std::max<int>(0, os2->xAvgCharWidth);
    if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) t.weight = os2->usWeightClass;
    std::memcpy(&t.panose, os2->panose, sizeof(t.panose));
    t.fs_selection = os2->fsSelection;
    t.fs_type = os2->fsType;
    t.first_char = os2->usFirstCharIndex;
    t.last_char = os2->usLastCharIndex;
    t.subscript_x_size = os2->ySubscriptXSize;
    t.subscript_y_size = os2->ySubscriptYSize;
    t.subscript_x_offset = os2->ySubscriptXOffset;
    t.subscript_y_offset = os2->ySubscriptYOffset;
    t.superscript_x_size = os2->ySuperscriptXSize;
    t.superscript_y_size = os2->ySuperscriptYSize;
    t.superscript_x_offset = os2->ySuperscriptXOffset;
    t.superscript_y_offset = os2->ySuperscriptYOffset;
    t.strikeout_size = os2->yStrikeoutSize;
    t.typo_ascent = os2->sTypoAscender;
    t.typo_descent = os2->sTypoDescender;
    t.typo_line_gap = os2->sTypoLineGap;
    t.strikeout_position = os2->yStrikeoutPosition;
    // These two heights exist from table version 2 on; with an older table they stay 0, meaning
    // unknown.
    if (os2->version >= 2) {
      t.cap_height = std::max<int>(0, os2->sCapHeight);
      t.x_height = std::max<int>(0, os2->sxHeight);
    }
  } else {
    // Shares of the em in the proportions fonts commonly use.
    t.subscript_x_size = t.subscript_y_size = t.superscript_x_size = t.superscript_y_size = em * 13 / 20;
    // An em of 2048 gives sizes of 1331, a subscript offset of 307 and a superscript offset of
    // 921.
    t.subscript_y_offset = em * 3 / 20;
    t.superscript_y_offset = em * 9 / 20;
    t.typo_ascent = t.mac_ascent;
    t.typo_descent = t.mac_descent;
    t.typo_line_gap = t.mac_line_gap;
  }
  // Needs the underline thickness worked out above, so it cannot move ahead of it.
  if (t.strikeout_size <= 0) t.strikeout_size = t.underline_thickness;
  // Three tenths of the ascent: a cell ascent of 1854 puts the bar at 556.
  if (t.strikeout_position == 0) t.strikeout_position = (t.cell_from_tables ? t.cell_ascent : em) * 3 / 10;
  if (face_->family_name != nullptr) t.family_name = face_->family_name;
  if (face_->style_name != nullptr) t.style_name = face_->style_name;
}

// Resolves the 256 byte values once, so GlyphIndexOfByte is a plain array read. A Unicode map is
// preferred, then a symbol map; with neither, each byte gets glyph 0.
void FontFace::MapBytes() {
  // Selecting a charmap changes the face's state, and FT_Get_Char_Index reads the selected map, so
  // this must come before the loop.
  const bool unicode = FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0;
  const bool symbol = !unicode && FT_Select_Charmap(face_, FT_ENCODING_MS_SYMBOL) == 0;
  tables_.symbol_map = symbol;
  for (int byte = 0; byte < 256; ++byte) {
    unsigned glyph = 0;
    if (unicode) {
      std::uint32_t character = CharacterOfByte(static_cast<std::uint8_t>(byte));
      // Character 0 for a byte other than 0 counts as no character and leaves the missing glyph.
      if (character != 0 || byte == 0) glyph = FT_Get_Char_Index(face_, character);
    } else if (symbol) {
      // Symbol fonts place their characters at 0xF000 plus the byte.
      glyph = FT_Get_Char_Index(face_, 0xF000u + static_cast<unsigned>(byte));
      // Byte 0x41 is tried as 0xF041 first and then as plain 0x41.
      if (glyph == 0) glyph = FT_Get_Char_Index(face_, static_cast<unsigned>(byte));
    }
    // Keeps each stored index within the face's glyph count, even if the cmap names a glyph beyond
    // it.
    if (glyph >= static_cast<unsigned>(face_->num_glyphs)) glyph = 0;
    byte_glyphs_[byte] = glyph;
  }
  if (symbol) {
    // Brings a symbol range such as 0xF020 to 0xF0FF down to byte values, 0x20 to 0xFF.
    tables_.first_char &= 0xFF;
    tables_.last_char &= 0xFF;
  }
}

}  // namespace platform::fonts
