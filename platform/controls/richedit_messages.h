// The rich edit control's messages, structures, flags and notifications, with the numbers and
// layouts the Windows documentation gives. The control also answers the EDIT messages.
#pragma once

#include <cstdint>

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/base/win_types.h"
#include "platform/controls/edit_messages.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_types.h"

namespace win {

using DWORD_PTR = std::uintptr_t;

inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr UINT EM_GETMARGINS = 0x00D4;
inline constexpr WPARAM EC_LEFTMARGIN = 0x0001;
inline constexpr WPARAM EC_RIGHTMARGIN = 0x0002;

inline constexpr UINT EM_CANPASTE = WM_USER + 50;
inline constexpr UINT EM_EXGETSEL = WM_USER + 52;
inline constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
inline constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
inline constexpr UINT EM_EXSETSEL = WM_USER + 55;
inline constexpr UINT EM_FINDTEXT = WM_USER + 56;
inline constexpr UINT EM_FORMATRANGE = WM_USER + 57;
inline constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
inline constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
inline constexpr UINT EM_HIDESELECTION = WM_USER + 63;
inline constexpr UINT EM_SELECTIONTYPE = WM_USER + 66;
inline constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
inline constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
inline constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
inline constexpr UINT EM_SETOLECALLBACK = WM_USER + 70;
inline constexpr UINT EM_STREAMIN = WM_USER + 73;
inline constexpr UINT EM_STREAMOUT = WM_USER + 74;
inline constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
inline constexpr UINT EM_SETUNDOLIMIT = WM_USER + 82;
inline constexpr UINT EM_REDO = WM_USER + 84;
inline constexpr UINT EM_CANREDO = WM_USER + 85;
inline constexpr UINT EM_SETTEXTMODE = WM_USER + 89;
inline constexpr UINT EM_GETTEXTMODE = WM_USER + 90;
inline constexpr UINT EM_AUTOURLDETECT = WM_USER + 91;

// EM_SETTEXTMODE.
inline constexpr WPARAM TM_PLAINTEXT = 1;
inline constexpr WPARAM TM_RICHTEXT = 2;
inline constexpr WPARAM TM_SINGLELEVELUNDO = 4;
inline constexpr WPARAM TM_MULTILEVELUNDO = 8;
inline constexpr WPARAM TM_SINGLECODEPAGE = 16;
inline constexpr WPARAM TM_MULTICODEPAGE = 32;

// EM_STREAMIN and EM_STREAMOUT.
inline constexpr WPARAM SF_TEXT = 0x0001;
inline constexpr WPARAM SF_RTF = 0x0002;
inline constexpr WPARAM SFF_SELECTION = 0x8000;

// EM_SELECTIONTYPE.
inline constexpr LRESULT SEL_EMPTY = 0;
inline constexpr LRESULT SEL_TEXT = 1;
inline constexpr LRESULT SEL_MULTICHAR = 4;

// EM_FINDTEXT.
inline constexpr WPARAM FR_DOWN = 0x1;
inline constexpr WPARAM FR_WHOLEWORD = 0x2;
inline constexpr WPARAM FR_MATCHCASE = 0x4;

// EM_SETCHARFORMAT.
inline constexpr WPARAM SCF_DEFAULT = 0;
inline constexpr WPARAM SCF_SELECTION = 1;
inline constexpr WPARAM SCF_ALL = 4;

// CHARFORMAT masks and effects.
inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFM_LINK = 0x00000020;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFE_BOLD = 0x0001;
inline constexpr DWORD CFE_ITALIC = 0x0002;
inline constexpr DWORD CFE_UNDERLINE = 0x0004;
inline constexpr DWORD CFE_STRIKEOUT = 0x0008;
inline constexpr DWORD CFE_LINK = 0x0020;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

// EM_SETEVENTMASK.
inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr DWORD ENM_SCROLL = 0x00000004;
inline constexpr DWORD ENM_LINK = 0x04000000;

// WM_NOTIFY codes.
inline constexpr UINT EN_LINK = 0x070B;

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;
};

struct CHARFORMATA {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  CHAR szFaceName[32];
};
static_assert(sizeof(CHARFORMATA) == 60);

struct TEXTRANGEA {
  CHARRANGE chrg;
  char* lpstrText;
};

struct FINDTEXTA {
  CHARRANGE chrg;
  const char* lpstrText;
};

using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, BYTE* buffer, LONG count, LONG* done);

struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

struct FORMATRANGE {
  HDC hdc;
  HDC hdcTarget;
  RECT rc;
  RECT rcPage;
  CHARRANGE chrg;
};

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

struct ENLINK {
  NMHDR nmhdr;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  CHARRANGE chrg;
};

}  // namespace win

namespace platform::controls {

inline constexpr const char* kRichEdit2ClassName = "RichEdit20A";
inline constexpr const char* kRichEdit1ClassName = "RICHEDIT";
inline constexpr const char* kRichEdit2Module = "riched20.dll";
inline constexpr const char* kRichEdit1Module = "riched32.dll";

// Puts the two rich edit libraries into the table of built-in modules; loading one registers its
// window class. Safe to call again.
void RegisterRichEditModules();

// For tests of a machine that lacks the newer library: while set, RICHED20.DLL fails to load
// (126), as it also does when MARQUEE_RICHEDIT1_ONLY is set in the environment.
void SetOnlyRichEdit1Loadable(bool only);

// Registers one of the two classes directly (what loading its library does).
bool RegisterRichEditClass(bool version2);

}  // namespace platform::controls
