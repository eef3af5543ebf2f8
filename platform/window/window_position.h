// Showing, hiding, moving, sizing and Z order.
//
// ShowWindow sends WM_SHOWWINDOW when the visibility changes, then activates (the commands that
// activate, for top-level windows) or passes the activation on (SW_HIDE and SW_MINIMIZE of the
// active window), then WM_WINDOWPOSCHANGED when anything changed; DefWindowProc turns that into
// WM_MOVE and WM_SIZE. Minimising moves the window to -32000, -32000 and empties its client area;
// maximising fills the parent's client area (the screen for top-level windows) with the frame
// outside it; restoring puts back the earlier rectangle.
//
// SetWindowPos moves, sizes, re-orders (HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or
// after a sibling), shows and hides without WM_SHOWWINDOW, activates a visible top-level window
// unless SWP_NOACTIVATE is given, and sends WM_WINDOWPOSCHANGED when anything changed, its flags
// saying what did not (SWP_NOMOVE, SWP_NOSIZE, SWP_NOZORDER).
#pragma once

#include "platform/window/window_types.h"

namespace win {

// Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

// The window and every window above it have WS_VISIBLE.
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);

}  // namespace win
