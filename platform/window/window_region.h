// Window regions: a window's shape inside its rectangle (window coordinates). Outside its region a
// window draws nothing, is not composed and takes no mouse input; an empty region makes it
// invisible and untouchable. The window owns the region given to SetWindowRgn.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// Null removes the region. Answers FALSE (the region stays the caller's) for a bad window.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// Copies the window's region into `region`; the region's type, ERROR (0) when the window has none.
int GetWindowRgn(HWND window, HRGN region);

// Flashes the caption: draws it in the other activation state (invert) or back in its own. Answers
// whether the window was drawn active before.
BOOL FlashWindow(HWND window, BOOL invert);

inline constexpr UINT CWP_ALL = 0x0000;
inline constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
inline constexpr UINT CWP_SKIPDISABLED = 0x0002;
inline constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// The child of `parent` (one level down, topmost first) whose rectangle holds the point, given in
// the parent's client coordinates; the parent itself when none does; null when the point is
// outside the parent's client area.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);

}  // namespace win
