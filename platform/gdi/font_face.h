// One opened font file (a FreeType face) with what its OS/2, hhea, head and post tables say, in
// font units. Faces are made and used with the font engine's lock held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/font_types.h"

typedef struct FT_FaceRec_* FT_Face;

namespace platform::fonts {

struct FaceTables {
  int unitsPerEm = 2048;  // never 0
  // The cell above and below the baseline: usWinAscent and usWinDescent, else the hhea
  // ascender and descender; cellFromTables false when neither gives a cell (FreeType's size
  // metrics are used then).
  bool cellFromTables = false;
  int cellAscent = 0;
  int cellDescent = 0;
  // Leading outside the cell: the hhea line gap less what the cell already holds of the hhea
  // line, never below 0.
  int externalLeading = 0;
  int avgCharWidth = 0;  // OS/2 xAvgCharWidth; 0 when unknown
  int maxAdvance = 0;    // hhea advanceWidthMax
  int weight = 400;
  bool italic = false;
  bool fixedPitch = false;
  bool trueType = false;
  bool symbolMap = false;  // the characters come through the symbol cmap
  win::PANOSE panose = {};
  unsigned fsSelection = 0;
  unsigned fsType = 0;
  int firstChar = 0x20;
  int lastChar = 0xFF;
  // Sub- and superscript sizes and offsets (OS/2; a share of the em when the table is missing).
  int subscriptXSize = 0, subscriptYSize = 0, subscriptXOffset = 0, subscriptYOffset = 0;
  int superscriptXSize = 0, superscriptYSize = 0, superscriptXOffset = 0, superscriptYOffset = 0;
  int strikeoutSize = 0;
  int strikeoutPosition = 0;   // top of the bar, above the baseline
  int underlineThickness = 0;
  int underlinePosition = 0;   // top of the bar, above the baseline (negative: below)
  int capHeight = 0;
  int xHeight = 0;
  int bboxXMin = 0, bboxYMin = 0, bboxXMax = 0, bboxYMax = 0;
  int macAscent = 0, macDescent = 0, macLineGap = 0;  // hhea
  int typoAscent = 0, typoDescent = 0, typoLineGap = 0;  // OS/2 (descent negative)
  int italicAngleTenths = 0;
  int caretSlopeRise = 1, caretSlopeRun = 0;
  int lowestRecPpem = 0;
  std::string familyName;
  std::string styleName;
};

class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Opens a file or a block of bytes (kept by the face); null when FreeType cannot make a
  // scalable face of it.
  static std::unique_ptr<FontFace> OpenFile(const std::string& path, int index);
  static std::unique_ptr<FontFace> OpenMemory(std::vector<std::uint8_t> bytes);

  FT_Face Handle() const { return m_face; }
  const FaceTables& Tables() const { return m_tables; }
  const std::string& File() const { return m_file; }
  // The glyph index of a byte of text; 0 (the missing glyph) when the font has none for it.
  unsigned GlyphIndexOfByte(std::uint8_t byte) const { return m_byteGlyphs[byte]; }

 private:
  FontFace(FT_Face face, std::string file, std::vector<std::uint8_t> bytes);
  void ReadTables();
  void MapBytes();

  FT_Face m_face;
  std::string m_file;
  std::vector<std::uint8_t> m_bytes;  // the data of a face opened from memory
  FaceTables m_tables;
  unsigned m_byteGlyphs[256] = {};
};

}  // namespace platform::fonts
