// The font dialog: the family list (EnumFontFamiliesExA), styles (Regular, Italic, Bold, Bold
// Italic), sizes in points, and with CF_EFFECTS strikeout, underline and a list of the 16 basic
// colours; a sample of the choice; OK and Cancel. CF_INITTOLOGFONTSTRUCT starts from the caller's
// LOGFONT. The LOGFONT answered has lfHeight negative: the size in pixels at 96 DPI.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/gdi/font_types.h"
#include "platform/window/window_types.h"

namespace win {

struct CHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTA* lpLogFont;
  INT iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  void* lpfnHook;
  const CHAR* lpTemplateName;
  HINSTANCE hInstance;
  CHAR* lpszStyle;
  WORD nFontType;
  WORD nAlignment;
  INT nSizeMin;
  INT nSizeMax;
};

inline constexpr DWORD kChooseFontSize32 = 60;
inline constexpr DWORD CF_SCREENFONTS = 0x00000001;
inline constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
inline constexpr DWORD CF_EFFECTS = 0x00000100;
inline constexpr WORD BOLD_FONTTYPE = 0x0100;
inline constexpr WORD ITALIC_FONTTYPE = 0x0200;
inline constexpr WORD REGULAR_FONTTYPE = 0x0400;
inline constexpr WORD SCREEN_FONTTYPE = 0x2000;

// TRUE when confirmed; FALSE when cancelled or refused (CommDlgExtendedError: CDERR_STRUCTSIZE,
// CDERR_INITIALIZATION without a LOGFONT, CFERR_NOFONTS when no family exists).
BOOL ChooseFontA(CHOOSEFONTA* choose);

}  // namespace win

namespace platform::dialogs {
inline constexpr int kFontFaceListId = 0x470;
inline constexpr int kFontStyleListId = 0x471;
inline constexpr int kFontSizeListId = 0x472;
inline constexpr int kStrikeoutId = 0x410;
inline constexpr int kUnderlineId = 0x411;
inline constexpr int kFontColourListId = 0x473;
inline constexpr int kFontSampleId = 0x444;
// The colour list's colours (COLORREF) in order, and their names.
inline constexpr int kFontColourCount = 16;
win::COLORREF FontDialogColour(int index);
const char* FontDialogColourName(int index);
}  // namespace platform::dialogs
