// The progress bar ("msctls_progress32"): a range of signed 16-bit limits (default 0 to 100), a
// position kept within it and a step (default 10) that wraps past the maximum; drawn as blocks,
// or one smooth bar with PBS_SMOOTH, filling from the left or, with PBS_VERTICAL, from the bottom.
#pragma once

#include "platform/window/window_types.h"

namespace win {

inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;

inline constexpr UINT PBM_SETRANGE = 0x0401;
inline constexpr UINT PBM_SETPOS = 0x0402;
inline constexpr UINT PBM_DELTAPOS = 0x0403;
inline constexpr UINT PBM_SETSTEP = 0x0404;
inline constexpr UINT PBM_STEPIT = 0x0405;
inline constexpr UINT PBM_GETRANGE = 0x0407;
inline constexpr UINT PBM_GETPOS = 0x0408;

struct PBRANGE {
  int iLow;
  int iHigh;
};

}  // namespace win

namespace platform::controls {

inline constexpr const char* kProgressClass = "msctls_progress32";

// Registers "msctls_progress32"; true when it is (or already was) registered.
bool RegisterProgressClass();
win::LRESULT ProgressProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace platform::controls
