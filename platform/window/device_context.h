// Window and screen device contexts, as placeholders until the GDI layer takes device contexts
// over: a DC names its window (or the screen) and answers the device capabilities of the virtual
// desktop.
#pragma once

#include "platform/window/window_types.h"

namespace win {

inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// A null window gives the screen's DC; null for a window that does not exist.
HDC GetDC(HWND window);
// 1 when the DC was released, 0 when it was not one of the window's.
int ReleaseDC(HWND window, HDC dc);
// HORZRES, VERTRES, BITSPIXEL, PLANES, LOGPIXELSX, LOGPIXELSY of the desktop; 0 otherwise.
int GetDeviceCaps(HDC dc, int index);

}  // namespace win

namespace platform {

struct DeviceContextInfo {
  win::HWND window;  // null: the screen
  int bits_per_pixel;
};

// What a live DC stands for, for the GDI layer.
bool QueryDeviceContext(win::HDC dc, DeviceContextInfo* info);

namespace wm {
// A new DC of a window (null: the screen). Kernel lock held.
win::HDC NewDcLocked(win::HWND window);
}  // namespace wm

}  // namespace platform
