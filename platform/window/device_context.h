// Window and screen device contexts. Until windows draw, a window's or the screen's DC is a
// placeholder DC of the GDI layer: it answers the desktop's capabilities (GetDeviceCaps), gives the
// desktop's format to CreateCompatibleDC and CreateCompatibleBitmap, and drawing on it does nothing.
#pragma once

#include "platform/gdi/device_context.h"
#include "platform/window/window_types.h"

namespace win {

// A null window gives the screen's DC; null for a window that does not exist.
HDC GetDC(HWND window);
// 1 when the DC was released, 0 when it was not one of the window's.
int ReleaseDC(HWND window, HDC dc);

}  // namespace win

namespace platform {

struct DeviceContextInfo {
  win::HWND window;  // null: the screen
  int bits_per_pixel;
};

// What a live window or screen DC stands for.
bool QueryDeviceContext(win::HDC dc, DeviceContextInfo* info);

namespace wm {
// A new DC of a window (null: the screen). Kernel lock held.
win::HDC NewDcLocked(win::HWND window);
}  // namespace wm

}  // namespace platform
