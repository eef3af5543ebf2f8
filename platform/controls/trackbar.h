// The trackbar ("msctls_trackbar32"): a thumb on a horizontal or vertical (TBS_VERT) channel over
// a range (default 0 to 100), with a line size (1), a page size (a fifth of the range until one is
// set), tick marks (TBS_AUTOTICKS every frequency, default 1, plus those set one by one) and a
// selection range (TBS_ENABLESELRANGE). Unlike a scroll bar it moves itself, then tells its parent
// with WM_HSCROLL or WM_VSCROLL (its handle in lParam) and the TB_ code: keys 0, 1, 2, 3, 6, 7, a
// press in the channel a page (2 or 3), a drag 5 while moving and 4 at the release, and 8
// (TB_ENDTRACK) after every action.
#pragma once

#include "platform/window/window_types.h"

namespace win {

inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_TOP = 0x0004;
inline constexpr DWORD TBS_BOTTOM = 0x0000;
inline constexpr DWORD TBS_LEFT = 0x0004;
inline constexpr DWORD TBS_RIGHT = 0x0000;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
inline constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
inline constexpr DWORD TBS_NOTHUMB = 0x0080;
inline constexpr DWORD TBS_TOOLTIPS = 0x0100;

inline constexpr UINT TBM_GETPOS = 0x0400;
inline constexpr UINT TBM_GETRANGEMIN = 0x0401;
inline constexpr UINT TBM_GETRANGEMAX = 0x0402;
inline constexpr UINT TBM_GETTIC = 0x0403;
inline constexpr UINT TBM_SETTIC = 0x0404;
inline constexpr UINT TBM_SETPOS = 0x0405;
inline constexpr UINT TBM_SETRANGE = 0x0406;
inline constexpr UINT TBM_CLEARTICS = 0x0409;
inline constexpr UINT TBM_SETSEL = 0x040A;
inline constexpr UINT TBM_GETTICPOS = 0x040F;
inline constexpr UINT TBM_GETNUMTICS = 0x0410;
inline constexpr UINT TBM_GETSELSTART = 0x0411;
inline constexpr UINT TBM_GETSELEND = 0x0412;
inline constexpr UINT TBM_CLEARSEL = 0x0413;
inline constexpr UINT TBM_SETTICFREQ = 0x0414;
inline constexpr UINT TBM_SETPAGESIZE = 0x0415;
inline constexpr UINT TBM_GETPAGESIZE = 0x0416;
inline constexpr UINT TBM_SETLINESIZE = 0x0417;
inline constexpr UINT TBM_GETLINESIZE = 0x0418;
inline constexpr UINT TBM_GETCHANNELRECT = 0x041A;
inline constexpr UINT TBM_SETTHUMBLENGTH = 0x041B;
inline constexpr UINT TBM_GETTHUMBLENGTH = 0x041C;

inline constexpr int TB_LINEUP = 0;
inline constexpr int TB_LINEDOWN = 1;
inline constexpr int TB_PAGEUP = 2;
inline constexpr int TB_PAGEDOWN = 3;
inline constexpr int TB_THUMBPOSITION = 4;
inline constexpr int TB_THUMBTRACK = 5;
inline constexpr int TB_TOP = 6;
inline constexpr int TB_BOTTOM = 7;
inline constexpr int TB_ENDTRACK = 8;

}  // namespace win

namespace platform::controls {

inline constexpr const char* kTrackbarClass = "msctls_trackbar32";

// Registers "msctls_trackbar32"; true when it is (or already was) registered.
bool RegisterTrackbarClass();
win::LRESULT TrackbarProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace platform::controls
