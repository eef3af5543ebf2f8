// What DefWindowProc does with the mouse on the non-client area and with the system keys: caption
// buttons tracked while held (WM_SYSCOMMAND when let go over them), the modal move and size loops
// (WM_MOVING or WM_SIZING before each step; Escape puts the window back, Return keeps it; the
// arrows move by 8 pixels), the system menu (the icon, a right click on the caption, Alt+Space),
// the menu bar (a click on it, Alt alone, F10, Alt+letter) and Alt+F4.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// WM_SIZING, wParam: the edge being dragged.
inline constexpr WPARAM WMSZ_LEFT = 1;
inline constexpr WPARAM WMSZ_RIGHT = 2;
inline constexpr WPARAM WMSZ_TOP = 3;
inline constexpr WPARAM WMSZ_TOPLEFT = 4;
inline constexpr WPARAM WMSZ_TOPRIGHT = 5;
inline constexpr WPARAM WMSZ_BOTTOM = 6;
inline constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
inline constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

}  // namespace win

namespace platform::nc {

// Pixels an arrow key moves the window or its edge in the move and size loops.
inline constexpr int kKeyboardStep = 8;

// The messages DefWindowProc hands over; each answers DefWindowProc's result.
win::LRESULT OnNcMouse(win::HWND window, win::UINT message, win::WPARAM hit, win::LPARAM screen);
win::LRESULT OnSysCommand(win::HWND window, win::WPARAM command, win::LPARAM param);
win::LRESULT OnSysKey(win::HWND window, win::UINT message, win::WPARAM key, win::LPARAM bits);
win::LRESULT OnSysChar(win::HWND window, win::WPARAM character);

}  // namespace platform::nc
