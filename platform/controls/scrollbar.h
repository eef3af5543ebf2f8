// The SCROLLBAR control: a bar of its own (SBS_HORZ or SBS_VERT) over the scroll-bar model of
// platform/window/scroll_bars.h, tracked with the mouse captured while the button is held. It
// asks its parent for the shaft's brush with WM_CTLCOLORSCROLLBAR.
#pragma once

#include "platform/window/scroll_bars.h"
#include "platform/window/window_types.h"

namespace platform::controls {

inline constexpr const char* kScrollBarClass = "SCROLLBAR";

// Registers "SCROLLBAR"; true when it is (or already was) registered.
bool RegisterScrollBarClass();
win::LRESULT ScrollBarProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace platform::controls
