// Message and code values of the window manager that the windows use and the platform layer does
// not name yet; the values are those scripts and the window manager agree on.
#pragma once

#include "platform/base/win_types.h"

namespace winvalues {

inline constexpr win::UINT WM_SETCURSOR = 0x0020;
inline constexpr win::UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr win::UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr win::UINT WM_SETFONT = 0x0030;
inline constexpr win::UINT WM_SETICON = 0x0080;
inline constexpr win::UINT WM_SIZING = 0x0214;
inline constexpr win::UINT WM_DROPFILES = 0x0233;
inline constexpr win::UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr win::UINT WM_PALETTECHANGED = 0x0311;
inline constexpr win::LRESULT MA_NOACTIVATEANDEAT = 4;
inline constexpr win::WORD HTCLIENT = 1;
inline constexpr win::WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5;
inline constexpr win::WPARAM WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;
inline constexpr win::WPARAM ICON_SMALL = 0, ICON_BIG = 1;

}  // namespace winvalues
