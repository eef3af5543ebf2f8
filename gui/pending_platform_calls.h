// Window-manager calls that the windows need and the platform layer does not offer yet: the
// window text and enabling. Each keeps the Windows function's meaning and goes once the window
// manager has the real call.
#pragma once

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

}  // namespace pending
