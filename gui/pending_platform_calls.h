// Window-manager calls that the windows need and the platform layer does not offer yet: the
// window text, enabling, and the stand-ins of capture, cursors, regions, drops, flashing and the
// child look-up by point. Each keeps the Windows function's meaning; the ones marked stand-in do
// the least a headless run can tell apart and go once the window manager has the real call.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/window/window_types.h"

namespace pending {

// Window text (the caption of top-level windows).
win::BOOL SetWindowTextA(win::HWND window, const char* text);
// The text; empty for a window that does not exist.
std::string GetWindowTextA(win::HWND window);
// WS_DISABLED of the window's style; EnableWindow answers whether it was disabled before.
win::BOOL EnableWindow(win::HWND window, win::BOOL enable);
win::BOOL IsWindowEnabled(win::HWND window);

// Stand-in: the capture is remembered per process; input routing does not follow it.
win::HWND SetCapture(win::HWND window);
win::BOOL ReleaseCapture();
win::HWND GetCapture();
// Stand-in: the shape is remembered (the region is the window manager's afterwards) but does
// not clip the window.
std::int32_t SetWindowRgn(win::HWND window, win::HRGN region, win::BOOL redraw);
// Stand-in: no flashing is shown.
win::BOOL FlashWindow(win::HWND window, win::BOOL invert);
// Stand-in: whether the window accepts drops is remembered.
void DragAcceptFiles(win::HWND window, win::BOOL accept);
bool AcceptsDrops(win::HWND window);
// Stand-in: the visible direct child of the parent under a client point, else the parent.
win::HWND ChildWindowFromPointEx(win::HWND parent, win::POINT point);

}  // namespace pending
