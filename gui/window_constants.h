// Message values of the window manager that the windows use and the platform layer does not name
// yet; the values are those scripts and the window manager agree on.
#pragma once

#include "platform/base/win_types.h"

namespace winvalues {

inline constexpr win::UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr win::UINT WM_SETFONT = 0x0030;
inline constexpr win::UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr win::UINT WM_PALETTECHANGED = 0x0311;

}  // namespace winvalues
