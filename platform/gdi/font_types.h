// Logical fonts, text metrics and the flags of the text calls, with their Windows layouts and
// values (scripts and stored font descriptions see these numbers).
#pragma once

#include <cstdint>

#include "platform/base/geometry.h"
#include "platform/base/win_types.h"

namespace win {

// Left incomplete: it exists to give HFONT a pointer type of its own, so that passing another kind
// of handle does not compile.
struct HFONT__;
using HFONT = HFONT__*;

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
  // Positive asks for a cell height, negative for a character height without the internal leading:
  // the stock fonts use 16 and -11, one of each.
  LONG lfHeight;
  LONG lfWidth;
  // Tenths of a degree, so 900 is a quarter turn.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The terminating 0 counts, which leaves 31 bytes for the name.
  CHAR lfFaceName[LF_FACESIZE];
};
// Five LONGs (20), eight BYTEs (8) and the name (32) make 60 with no padding.
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
  LONG tmHeight;
  // Ascent and descent add up to tmHeight.
  LONG tmAscent;
  LONG tmDescent;
  // Lies inside tmHeight, while the external leading is extra space between lines that tmHeight
  // leaves out.
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
// Eleven LONGs (44) and nine BYTEs come to 53; alignment to 4 pads the structure to 56.
static_assert(sizeof(TEXTMETRICA) == 56);

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

// The four name fields hold offsets from the start of the structure to the names that follow it
// in the caller's buffer, as 32-bit values, so the structure keeps its 212 bytes.
struct OUTLINETEXTMETRICA {
  UINT otmSize;
  TEXTMETRICA otmTextMetrics;
  // Sits at offset 60, so the PANOSE takes 61 to 70 and one byte of padding brings otmfsSelection
  // to 72.
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  INT otmsCharSlopeRise;
  INT otmsCharSlopeRun;
  INT otmItalicAngle;
  UINT otmEMSquare;
  INT otmAscent;
  INT otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  INT otmMacAscent;
  INT otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  INT otmsStrikeoutPosition;
  INT otmsUnderscoreSize;
  INT otmsUnderscorePosition;
  // The first of the four name offsets, at byte 196. As the names come after the structure, an
  // offset that points at one is at least 212.
  UINT otmpFamilyName;
  UINT otmpFaceName;
  UINT otmpStyleName;
  UINT otmpFullName;
};
// The name offsets end the structure: 196 + 4 * 4 = 212. Native pointers in their place would
// change the size on a 64-bit build.
static_assert(sizeof(OUTLINETEXTMETRICA) == 212);

struct DRAWTEXTPARAMS {
  UINT cbSize;
  // Counted in average character widths, not pixels.
  INT iTabLength;
  INT iLeftMargin;
  INT iRightMargin;
  // An output: the text call stores here how many characters it processed.
  UINT uiLengthDrawn;
};
static_assert(sizeof(DRAWTEXTPARAMS) == 20);

// Weights.
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_NORMAL = 400;
// WantsBold compares against this value: a weight of 599 keeps the regular face, 600 takes the
// bold one.
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_HEAVY = 900;

// Character sets.
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;

// Qualities.
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;

// Pitch and family of a logical font.
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
// The pitch uses the low two bits and the family the high four, so one of each combines by OR:
// VARIABLE_PITCH | FF_SWISS is 0x22.
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;

// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means a variable-pitch font.
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
inline constexpr BYTE TMPF_DEVICE = 0x08;

// Stock fonts (GetStockObject).
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Text alignment (SetTextAlign).
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT (6 = 4 + 2), so mask with TA_CENTER and compare the result; testing
// for TA_RIGHT alone also matches centred text.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
// Contains the bit of TA_BOTTOM (24 = 16 + 8) and needs the same masked comparison.
inline constexpr UINT TA_BASELINE = 24;
// 24 | 6 | 1 = 31. The zero values TA_LEFT, TA_TOP and TA_NOUPDATECP add no bits; they are what
// remains when the others are clear.
inline constexpr UINT TA_MASK = TA_BASELINE | TA_CENTER | TA_UPDATECP;

// ExtTextOutA options.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// DrawTextA / DrawTextExA formats.
inline constexpr UINT DT_TOP = 0x00000000;
// Zero, like DT_TOP, so it cannot be tested as a bit: left alignment means that neither DT_CENTER
// nor DT_RIGHT is set.
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_TABSTOP = 0x00000080;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_EXTERNALLEADING = 0x00000200;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_EDITCONTROL = 0x00002000;

}  // namespace win
