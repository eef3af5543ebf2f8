// Font enumeration: the families the text calls can draw, the names of the player's face table
// (Arial, Times New Roman, Courier New, ...) first in the table's order, then the scalable
// families fontconfig knows, in name order, each name once (letter case ignored).
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/gdi/font_types.h"

namespace win {

struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[64];
  BYTE elfStyle[32];
  BYTE elfScript[32];
};

struct NEWTEXTMETRICA {
  TEXTMETRICA tm;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};

struct NEWTEXTMETRICEXA {
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
};

inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;

// The callback gets an ENUMLOGFONTEXA and a NEWTEXTMETRICEXA as their first members' types.
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data);

// With an empty face name, one call per family (style "Regular"); with a face name, one call per
// style of that family (Regular, Bold, Italic, Bold Italic), none when it is unknown. Only
// ANSI_CHARSET and DEFAULT_CHARSET fonts exist; another character set enumerates nothing. The
// enumeration stops when the callback answers 0; the answer is the callback's last, 1 when it was
// never called, 0 for a null DC, font or callback.
int EnumFontFamiliesExA(HDC dc, const LOGFONTA* font, FONTENUMPROCA callback, LPARAM data, DWORD flags);

}  // namespace win
