// The window side of the menus: a window's bar and its system menu copy. Internal to
// platform/window; none of these is called with a lock held.
#pragma once

#include "platform/window/window_types.h"

namespace platform::menu {

bool WindowExists(win::HWND window);

// The window's menu bar when it names a live menu (null for child windows); the menu learns
// that it is the window's bar, so that it goes with the window.
win::HMENU WindowBar(win::HWND window);

// The window's system menu copy, made when missing. A new copy, and with refresh an existing one,
// has Restore, Move, Size, Minimize and Maximize enabled as the window's state and style allow
// (the menu is refreshed each time it opens). Null for a child window or a window that does not
// exist.
win::HMENU SystemMenuOf(win::HWND window, bool refresh);

}  // namespace platform::menu
