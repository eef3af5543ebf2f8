// Invalid areas and painting. Each window keeps the bounding rectangle of its invalid client area;
// while it is visible and not empty, the window's thread takes WM_PAINT once its queue has
// nothing else but timers. BeginPaint validates the area (sending WM_ERASEBKGND first when an
// invalidation asked for erasing) and EndPaint ends the painting. Showing or resizing a window
// invalidates all of its client area.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// A null rectangle invalidates the whole client area; a null window every window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// A null rectangle validates the whole client area.
BOOL ValidateRect(HWND window, const RECT* rect);
// Sends WM_PAINT at once when the window has an invalid area.
BOOL UpdateWindow(HWND window);

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

}  // namespace win
