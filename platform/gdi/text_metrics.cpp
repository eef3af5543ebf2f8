#include "platform/gdi/text_metrics.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/font_mapping.h"

namespace platform::fonts {
namespace {

win::BYTE FamilyBits(const FaceTables& t) {
  if (t.fixedPitch) return win::FF_MODERN;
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

void FillTextMetrics(FontInstance& font, const win::LOGFONTA& logFont, win::TEXTMETRICA* out) {
  const FaceTables& t = font.Face().Tables();
  const PixelMetrics& m = font.Metrics();
  win::TEXTMETRICA tm = {};
  tm.tmHeight = m.height;
  tm.tmAscent = m.ascent;
  tm.tmDescent = m.descent;
  tm.tmInternalLeading = m.internalLeading;
  tm.tmExternalLeading = m.externalLeading;
  tm.tmAveCharWidth = m.aveCharWidth;
  tm.tmMaxCharWidth = m.maxCharWidth;
  tm.tmWeight = font.SyntheticBold() ? std::max(t.weight, 700) : t.weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  // The blank breaks words; the two places before it are the first and the default character.
  const int breakChar = t.firstChar <= 0x20 ? 0x20 : std::min(t.firstChar, 0xFF);
  tm.tmBreakChar = ByteRange(breakChar);
  tm.tmFirstChar = ByteRange(breakChar - 2);
  tm.tmDefaultChar = ByteRange(breakChar - 1);
  tm.tmLastChar = ByteRange(std::min(t.lastChar, 0xFF));
  tm.tmItalic = (t.italic || font.SyntheticItalic()) ? 0xFF : 0;
  tm.tmUnderlined = logFont.lfUnderline != 0 ? 0xFF : 0;
  tm.tmStruckOut = logFont.lfStrikeOut != 0 ? 0xFF : 0;
  tm.tmPitchAndFamily = static_cast<win::BYTE>(FamilyBits(t) | win::TMPF_VECTOR | (t.trueType ? win::TMPF_TRUETYPE : 0) |
                                               (t.fixedPitch ? 0 : win::TMPF_FIXED_PITCH));
  tm.tmCharSet = t.symbolMap ? win::SYMBOL_CHARSET : win::ANSI_CHARSET;
  *out = tm;
}

std::string TextFaceName(const FontInstance& font, const win::LOGFONTA& logFont) {
  const FaceTables& t = font.Face().Tables();
  const std::string asked = FaceNameOf(logFont);
  const char* family = TableFamily(asked);
  if (family != nullptr && t.familyName == family) return TableName(asked);
  return t.familyName;
}

win::UINT CopyOutlineTextMetrics(FontInstance& font, const win::LOGFONTA& logFont, win::UINT size, void* buffer) {
  const FaceTables& t = font.Face().Tables();
  const int ppem = font.Metrics().ppem;
  auto scale = [&](long long v) { return ScaleToPixels(v, ppem, t.unitsPerEm); };

  const std::string face = TextFaceName(font, logFont);
  const std::string style = t.styleName.empty() ? std::string("Regular") : t.styleName;
  const std::string full = style == "Regular" ? face : face + " " + style;
  const std::string* names[4] = {&face, &face, &style, &full};  // family, face, style, full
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
  o.otmfsSelection = t.fsSelection;
  o.otmfsType = t.fsType;
  o.otmsCharSlopeRise = t.caretSlopeRise;
  o.otmsCharSlopeRun = t.caretSlopeRun;
  o.otmItalicAngle = t.italicAngleTenths;
  o.otmEMSquare = static_cast<win::UINT>(t.unitsPerEm);
  o.otmAscent = scale(t.typoAscent);
  o.otmDescent = scale(t.typoDescent);
  o.otmLineGap = static_cast<win::UINT>(std::max(0, scale(t.typoLineGap)));
  o.otmsCapEmHeight = static_cast<win::UINT>(scale(t.capHeight));
  o.otmsXHeight = static_cast<win::UINT>(scale(t.xHeight));
  o.otmrcFontBox = {scale(t.bboxXMin), scale(t.bboxYMax), scale(t.bboxXMax), scale(t.bboxYMin)};
  o.otmMacAscent = scale(t.macAscent);
  o.otmMacDescent = scale(t.macDescent);
  o.otmMacLineGap = static_cast<win::UINT>(std::max(0, scale(t.macLineGap)));
  o.otmusMinimumPPEM = static_cast<win::UINT>(t.lowestRecPpem);
  o.otmptSubscriptSize = {scale(t.subscriptXSize), scale(t.subscriptYSize)};
  o.otmptSubscriptOffset = {scale(t.subscriptXOffset), scale(t.subscriptYOffset)};
  o.otmptSuperscriptSize = {scale(t.superscriptXSize), scale(t.superscriptYSize)};
  o.otmptSuperscriptOffset = {scale(t.superscriptXOffset), scale(t.superscriptYOffset)};
  o.otmsStrikeoutSize = static_cast<win::UINT>(std::max(1, scale(t.strikeoutSize)));
  o.otmsStrikeoutPosition = scale(t.strikeoutPosition);
  o.otmsUnderscoreSize = std::max(1, scale(t.underlineThickness));
  o.otmsUnderscorePosition = scale(t.underlinePosition);
  o.otmpFamilyName = offsets[0];
  o.otmpFaceName = offsets[1];
  o.otmpStyleName = offsets[2];
  o.otmpFullName = offsets[3];

  auto* out = static_cast<std::uint8_t*>(buffer);
  const win::UINT head = std::min<win::UINT>(size, sizeof(o));
  std::memcpy(out, &o, head);
  for (int i = 0; i < 4; ++i) {
    const win::UINT length = static_cast<win::UINT>(names[i]->size() + 1);
    if (offsets[i] >= size) break;
    std::memcpy(out + offsets[i], names[i]->c_str(), std::min(length, size - offsets[i]));
  }
  return std::min(size, total);
}

}  // namespace platform::fonts
