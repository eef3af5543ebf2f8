// Window and client rectangles and coordinate conversion. The non-client area is computed from
// the styles with the classic frame sizes (system_metrics.h): sizing frame 4, dialog frame 3,
// border 1, client edge 2, static edge 1, caption 19 (tool windows 15), menu bar 19; scroll bars
// (16) take room from the client area but are not part of AdjustWindowRectEx's frame. A minimised
// window has an empty client area.
#pragma once

#include "platform/window/window_types.h"

namespace win {

BOOL GetClientRect(HWND window, RECT* rect);
// In screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// Grows a client rectangle to the window rectangle that has it.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);

}  // namespace win
