// The SCROLLBAR control: a bar of its own (SBS_HORZ or SBS_VERT) over the scroll-bar model of
// platform/window/scroll_bars.h, tracked with the mouse captured while the button is held. When
// focused, the arrow keys, Page Up/Down, Home and End send SB_LINEUP/SB_LINEDOWN, SB_PAGEUP/
// SB_PAGEDOWN, SB_TOP and SB_BOTTOM, and their release SB_ENDSCROLL. It asks its parent for the
// shaft's brush with WM_CTLCOLORSCROLLBAR.
#pragma once

#include "platform/window/scroll_bars.h"
#include "platform/window/window_types.h"

namespace platform::controls {

inline constexpr const char* kScrollBarClass = "SCROLLBAR";

// Registers "SCROLLBAR"; true when it is (or already was) registered.
bool RegisterScrollBarClass();
win::LRESULT ScrollBarProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace platform::controls
