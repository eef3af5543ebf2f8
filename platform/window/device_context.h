// Window and screen device contexts: DCs of the GDI layer over the window's back store
// (back_store.h), placed at the client area (GetDC) or the window rectangle (GetWindowDC) and
// clipped to the window's visible part; the screen's DC lies over the composed desktop
// (desktop_frame.h). A CS_OWNDC window keeps one client DC across GetDC and ReleaseDC.
#pragma once

#include "platform/gdi/device_context.h"
#include "platform/window/window_types.h"

namespace win {

// A null window (or the desktop window) gives the screen's DC; null for a window that does not
// exist.
HDC GetDC(HWND window);
// The DC of the whole window, non-client area included.
HDC GetWindowDC(HWND window);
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
enum class DcArea { kClient, kWindow };
// A DC of a window (null: the screen), clipped further to paint (client coordinates) when given.
// Kernel lock held.
win::HDC NewDcLocked(win::HWND window, DcArea area = DcArea::kClient, const win::RECT* paint = nullptr);
}  // namespace wm

}  // namespace platform
