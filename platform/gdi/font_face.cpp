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

bool UsableFace(FT_Face face) { return face != nullptr && FT_IS_SCALABLE(face) && face->num_glyphs > 0; }

}  // namespace

FontFace::FontFace(FT_Face face, std::string file, std::vector<std::uint8_t> bytes)
    : m_face(face), m_file(std::move(file)), m_bytes(std::move(bytes)) {
  ReadTables();
  MapBytes();
}

FontFace::~FontFace() {
  if (m_face != nullptr) FT_Done_Face(m_face);
}

std::unique_ptr<FontFace> FontFace::OpenFile(const std::string& path, int index) {
  FT_Library library = FreeTypeLibrary();
  if (library == nullptr || path.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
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
  FaceTables& t = m_tables;
  t.unitsPerEm = m_face->units_per_EM > 0 ? m_face->units_per_EM : 2048;
  const int em = t.unitsPerEm;
  auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;
  auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_HHEA));
  auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_POST));
  auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_HEAD));

  const int hheaAscent = hhea != nullptr ? hhea->Ascender : 0;
  const int hheaDescent = hhea != nullptr ? -hhea->Descender : 0;
  const int hheaGap = hhea != nullptr ? std::max<int>(0, hhea->Line_Gap) : 0;
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    t.cellFromTables = true;
    t.cellAscent = os2->usWinAscent;
    t.cellDescent = os2->usWinDescent;
  } else if (hheaAscent + hheaDescent > 0) {
    t.cellFromTables = true;
    t.cellAscent = hheaAscent;
    t.cellDescent = hheaDescent;
  }
  if (t.cellFromTables)
    t.externalLeading = std::max(0, hheaGap - ((t.cellAscent + t.cellDescent) - (hheaAscent + hheaDescent)));

  t.maxAdvance = hhea != nullptr ? hhea->advance_Width_Max : m_face->max_advance_width;
  t.fixedPitch = FT_IS_FIXED_WIDTH(m_face);
  const char* format = FT_Get_Font_Format(m_face);
  t.trueType = format != nullptr && std::strcmp(format, "TrueType") == 0;
  t.italic = (m_face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  t.weight = (m_face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
  t.underlineThickness = m_face->underline_thickness > 0 ? m_face->underline_thickness : std::max(1, em / 20);
  // The post table gives the top of the bar; FreeType's own value is its centre.
  t.underlinePosition = post != nullptr ? post->underlinePosition
                                        : m_face->underline_position + t.underlineThickness / 2;
  t.bboxXMin = static_cast<int>(m_face->bbox.xMin);
  t.bboxYMin = static_cast<int>(m_face->bbox.yMin);
  t.bboxXMax = static_cast<int>(m_face->bbox.xMax);
  t.bboxYMax = static_cast<int>(m_face->bbox.yMax);
  if (hhea != nullptr) {
    t.macAscent = hhea->Ascender;
    t.macDescent = hhea->Descender;
    t.macLineGap = hhea->Line_Gap;
    t.caretSlopeRise = hhea->caret_Slope_Rise;
    t.caretSlopeRun = hhea->caret_Slope_Run;
  }
  if (post != nullptr) t.italicAngleTenths = static_cast<int>((static_cast<long long>(post->italicAngle) * 10) / 65536);
  if (head != nullptr) t.lowestRecPpem = head->Lowest_Rec_PPEM;

  if (os2 != nullptr) {
    t.avgCharWidth = std::max<int>(0, os2->xAvgCharWidth);
    if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) t.weight = os2->usWeightClass;
    std::memcpy(&t.panose, os2->panose, sizeof(t.panose));
    t.fsSelection = os2->fsSelection;
    t.fsType = os2->fsType;
    t.firstChar = os2->usFirstCharIndex;
    t.lastChar = os2->usLastCharIndex;
    t.subscriptXSize = os2->ySubscriptXSize;
    t.subscriptYSize = os2->ySubscriptYSize;
    t.subscriptXOffset = os2->ySubscriptXOffset;
    t.subscriptYOffset = os2->ySubscriptYOffset;
    t.superscriptXSize = os2->ySuperscriptXSize;
    t.superscriptYSize = os2->ySuperscriptYSize;
    t.superscriptXOffset = os2->ySuperscriptXOffset;
    t.superscriptYOffset = os2->ySuperscriptYOffset;
    t.strikeoutSize = os2->yStrikeoutSize;
    t.typoAscent = os2->sTypoAscender;
    t.typoDescent = os2->sTypoDescender;
    t.typoLineGap = os2->sTypoLineGap;
    t.strikeoutPosition = os2->yStrikeoutPosition;
    if (os2->version >= 2) {
      t.capHeight = std::max<int>(0, os2->sCapHeight);
      t.xHeight = std::max<int>(0, os2->sxHeight);
    }
  } else {
    // Shares of the em in the proportions fonts commonly use.
    t.subscriptXSize = t.subscriptYSize = t.superscriptXSize = t.superscriptYSize = em * 13 / 20;
    t.subscriptYOffset = em * 3 / 20;
    t.superscriptYOffset = em * 9 / 20;
    t.typoAscent = t.macAscent;
    t.typoDescent = t.macDescent;
    t.typoLineGap = t.macLineGap;
  }
  if (t.strikeoutSize <= 0) t.strikeoutSize = t.underlineThickness;
  if (t.strikeoutPosition == 0) t.strikeoutPosition = (t.cellFromTables ? t.cellAscent : em) * 3 / 10;
  if (m_face->family_name != nullptr) t.familyName = m_face->family_name;
  if (m_face->style_name != nullptr) t.styleName = m_face->style_name;
}

void FontFace::MapBytes() {
  const bool unicode = FT_Select_Charmap(m_face, FT_ENCODING_UNICODE) == 0;
  const bool symbol = !unicode && FT_Select_Charmap(m_face, FT_ENCODING_MS_SYMBOL) == 0;
  m_tables.symbolMap = symbol;
  for (int byte = 0; byte < 256; ++byte) {
    unsigned glyph = 0;
    if (unicode) {
      std::uint32_t character = CharacterOfByte(static_cast<std::uint8_t>(byte));
      if (character != 0 || byte == 0) glyph = FT_Get_Char_Index(m_face, character);
    } else if (symbol) {
      // Symbol fonts place their characters at 0xF000 plus the byte.
      glyph = FT_Get_Char_Index(m_face, 0xF000u + static_cast<unsigned>(byte));
      if (glyph == 0) glyph = FT_Get_Char_Index(m_face, static_cast<unsigned>(byte));
    }
    if (glyph >= static_cast<unsigned>(m_face->num_glyphs)) glyph = 0;
    m_byteGlyphs[byte] = glyph;
  }
  if (symbol) {
    m_tables.firstChar &= 0xFF;
    m_tables.lastChar &= 0xFF;
  }
}

}  // namespace platform::fonts
