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
  int units_per_em = 2048;  // never 0
  // The cell above and below the baseline: usWinAscent and usWinDescent, else the hhea
  // ascender and descender; cell_from_tables false when neither gives a cell (FreeType's size
  // metrics are used then).
  bool cell_from_tables = false;
  int cell_ascent = 0;
  int cell_descent = 0;
  // Leading outside the cell: the hhea line gap less what the cell already holds of the hhea
  // line, never below 0.
  int external_leading = 0;
  int avg_char_width = 0;  // OS/2 xAvgCharWidth; 0 when unknown
  int max_advance = 0;    // hhea advanceWidthMax
  int weight = 400;
  bool italic = false;
  bool fixed_pitch = false;
  bool true_type = false;
  bool symbol_map = false;  // the characters come through the symbol cmap
  win::PANOSE panose = {};
  unsigned fs_selection = 0;
  unsigned fs_type = 0;
  int first_char = 0x20;
  int last_char = 0xFF;
  // Sub- and superscript sizes and offsets (OS/2; a share of the em when the table is missing).
  int subscript_x_size = 0, subscript_y_size = 0, subscript_x_offset = 0, subscript_y_offset = 0;
  int superscript_x_size = 0, superscript_y_size = 0, superscript_x_offset = 0, superscript_y_offset = 0;
  int strikeout_size = 0;
  int strikeout_position = 0;   // top of the bar, above the baseline
  int underline_thickness = 0;
  int underline_position = 0;   // top of the bar, above the baseline (negative: below)
  int cap_height = 0;
  int x_height = 0;
  int bbox_x_min = 0, bbox_y_min = 0, bbox_x_max = 0, bbox_y_max = 0;
  int mac_ascent = 0, mac_descent = 0, mac_line_gap = 0;  // hhea
  int typo_ascent = 0, typo_descent = 0, typo_line_gap = 0;  // OS/2 (descent negative)
  int italic_angle_tenths = 0;
  int caret_slope_rise = 1, caret_slope_run = 0;
  int lowest_rec_ppem = 0;
  std::string family_name;
  std::string style_name;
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

  FT_Face handle() const { return face_; }
  const FaceTables& tables() const { return tables_; }
  const std::string& file() const { return file_; }
  // The glyph index of a byte of text; 0 (the missing glyph) when the font has none for it.
  unsigned GlyphIndexOfByte(std::uint8_t byte) const { return byte_glyphs_[byte]; }

 private:
  FontFace(FT_Face face, std::string file, std::vector<std::uint8_t> bytes);
  void ReadTables();
  void MapBytes();

  FT_Face face_;
  std::string file_;
  std::vector<std::uint8_t> bytes_;  // the data of a face opened from memory
  FaceTables tables_;
  unsigned byte_glyphs_[256] = {};
};

}  // namespace platform::fonts
