/*
 * Builds the metric structures and the face name answered for a selected font, from the
 * design-unit tables of its face and the pixel metrics of its instance. FillTextMetrics makes the
 * basic block; CopyOutlineTextMetrics embeds that block, scales the face's design units at the
 * font's ppem and packs four names behind the structure. Those names start from TextFaceName,
 * which chooses between the asked name and the face's own. Each structure is filled in a zeroed
 * local before it is copied out.
 */
#include "platform/gdi/text_metrics.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/font_mapping.h"

namespace platform::fonts {
namespace {

// Fixed pitch is tested first, so a fixed face is FF_MODERN whatever its PANOSE digits say. For a
// proportional Latin text face, serif style 11 gives FF_SWISS and 5 gives FF_ROMAN.
win::BYTE FamilyBits(const FaceTables& t) {
  if (t.fixed_pitch) return win::FF_MODERN;
  switch (t.panose.bFamilyType) {
    case 2:  // Latin text: the serif style tells sans from serif
      return (t.panose.bSerifStyle >= 11 && t.panose.bSerifStyle <= 13) ? win::FF_SWISS : win::FF_ROMAN;
    case 3:
      return win::FF_SCRIPT;
    case 4:
      return win::FF_DECORATIVE;
    default:
      return win::FF_DONTCARE;
  }
}

win::BYTE ByteRange(int value) { return static_cast<win::BYTE>(std::clamp(value, 0, 0xFF)); }

}  // namespace

// The logical font supplies only the underline and strikeout flags; size, weight and slant come
// from the font that was really made. out must not be null.
void FillTextMetrics(FontInstance& font, const win::LOGFONTA& logFont, win::TEXTMETRICA* out) {
  const FaceTables& t = font.face().tables();
  const PixelMetrics& m = font.metrics();
  win::TEXTMETRICA tm = {};
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.internal_leading;
  tm.tmExternalLeading = m.external_leading;
  tm.tmAveCharWidth = m.ave_char_width;
  tm.tmMaxCharWidth = m.max_char_width;
  // Emboldening raises a weight of 400 to 700 but leaves one of 900 alone.
  tm.tmWeight = font.synthetic_bold() ? std::max(t.weight, 700) : t.weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  // The blank breaks words; the two places before it are the first and the default character.
  const int breakChar = t.first_char <= 0x20 ? 0x20 : std::min(t.first_char, 0xFF);
  tm.tmBreakChar = ByteRange(breakChar);
  // A face starting at 0x20 or lower reports 0x1E, 0x1F and 0x20 as first, default and break
  // character. One starting at 0xF020 is capped to 0xFF, which gives 0xFD, 0xFE and 0xFF.
  tm.tmFirstChar = ByteRange(breakChar - 2);
  tm.tmDefaultChar = ByteRange(breakChar - 1);
  tm.tmLastChar = ByteRange(std::min(t.last_char, 0xFF));
  tm.tmItalic = (t.italic || font.synthetic_italic()) ? 0xFF : 0;
  tm.tmUnderlined = logFont.lfUnderline != 0 ? 0xFF : 0;
  tm.tmStruckOut = logFont.lfStrikeOut != 0 ? 0xFF : 0;
  // TMPF_FIXED_PITCH means the opposite of its name in the Windows API: the bit is set for
  // variable pitch.
  tm.tmPitchAndFamily = static_cast<win::BYTE>(FamilyBits(t) | win::TMPF_VECTOR | (t.true_type ? win::TMPF_TRUETYPE : 0) |
                                               (t.fixed_pitch ? 0 : win::TMPF_FIXED_PITCH));
  tm.tmCharSet = t.symbol_map ? win::SYMBOL_CHARSET : win::ANSI_CHARSET;
  *out = tm;
}

std::string TextFaceName(const FontInstance& font, const win::LOGFONTA& logFont) {
  const FaceTables& t = font.face().tables();
  const std::string asked = FaceNameOf(logFont);
  const char* family = TableFamily(asked);
  // The asked name is kept only if the face in use belongs to the family the table gives for it.
  // If another face was chosen, its own family name is answered.
  if (family != nullptr && t.family_name == family) return TableName(asked);
  return t.family_name;
}

win::UINT CopyOutlineTextMetrics(FontInstance& font, const win::LOGFONTA& logFont, win::UINT size, void* buffer) {
  const FaceTables& t = font.face().tables();
  const int ppem = font.metrics().ppem;
  auto scale = [&](long long v) { return ScaleToPixels(v, ppem, t.units_per_em); };

  const std::string face = TextFaceName(font, logFont);
  const std::string style = t.style_name.empty() ? std::string("Regular") : t.style_name;
  const std::string full = style == "Regular" ? face : face + " " + style;
  const std::string* names[4] = {&face, &face, &style, &full};  // family, face, style, full
  // The names lie back to back, each with its 0. With a 212-byte structure, face "Arial" and style
  // "Regular", the offsets are 212, 218, 224 and 232, and the total is 238.
  win::UINT total = sizeof(win::OUTLINETEXTMETRICA);
  win::UINT offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = total;
    total += static_cast<win::UINT>(names[i]->size() + 1);
  }
  if (buffer == nullptr) return total;

  win::OUTLINETEXTMETRICA o = {};
  o.otmSize = total;
  FillTextMetrics(font, logFont, &o.otmTextMetrics);
  o.otmPanoseNumber = t.panose;
  o.otmfsSelection = t.fs_selection;
  o.otmfsType = t.fs_type;
  o.otmsCharSlopeRise = t.caret_slope_rise;
  o.otmsCharSlopeRun = t.caret_slope_run;
  o.otmItalicAngle = t.italic_angle_tenths;
  o.otmEMSquare = static_cast<win::UINT>(t.units_per_em);
  o.otmAscent = scale(t.typo_ascent);
  o.otmDescent = scale(t.typo_descent);
  // The field is unsigned, so a negative gap would turn into a huge number without the floor of 0.
  o.otmLineGap = static_cast<win::UINT>(std::max(0, scale(t.typo_line_gap)));
  o.otmsCapEmHeight = static_cast<win::UINT>(scale(t.cap_height));
  o.otmsXHeight = static_cast<win::UINT>(scale(t.x_height));
  o.otmrcFontBox = {scale(t.bbox_x_min), scale(t.bbox_y_max), scale(t.bbox_x_max), scale(t.bbox_y_min)};
  o.otmMacAscent = scale(t.mac_ascent);
  o.otmMacDescent = scale(t.mac_descent);
  o.otmMacLineGap = static_cast<win::UINT>(std::max(0, scale(t.mac_line_gap)));
  o.otmusMinimumPPEM = static_cast<win::UINT>(t.lowest_rec_ppem);
  o.otmptSubscriptSize = {scale(t.subscript_x_size), scale(t.subscript_y_size)};
  o.otmptSubscriptOffset = {scale(t.subscript_x_offset), scale(t.subscript_y_offset)};
  o.otmptSuperscriptSize = {scale(t.superscript_x_size), scale(t.superscript_y_size)};
  o.otmptSuperscriptOffset = {scale(t.superscript_x_offset), scale(t.superscript_y_offset)};
  // At small sizes the thickness can scale to 0; the floor keeps the bar one pixel thick.
  o.otmsStrikeoutSize = static_cast<win::UINT>(std::max(1, scale(t.strikeout_size)));
  o.otmsStrikeoutPosition = scale(t.strikeout_position);
  o.otmsUnderscoreSize = std::max(1, scale(t.underline_thickness));
  o.otmsUnderscorePosition = scale(t.underline_position);
  // The name fields hold offsets from the start of the block, not addresses, so the block can be
  // copied elsewhere unchanged.
  o.otmpFamilyName = offsets[0];
  o.otmpFaceName = offsets[1];
  o.otmpStyleName = offsets[2];
  o.otmpFullName = offsets[3];

  auto* out = static_cast<std::uint8_t*>(buffer);
  const win::UINT head = std::min<win::UINT>(size, sizeof(o));
  std::memcpy(out, &o, head);
  for (int i = 0; i < 4; ++i) {
    const win::UINT length = static_cast<win::UINT>(names[i]->size() + 1);
    // Offsets rise, so the first name starting at or past size ends the copying. With the offsets
    // above and a size of 220, the family name is copied whole, the face name gets two bytes and
    // no 0, and 220 is answered.
    if (offsets[i] >= size) break;
    std::memcpy(out + offsets[i], names[i]->c_str(), std::min(length, size - offsets[i]));
  }
  return std::min(size, total);
}

}  // namespace platform::fonts
