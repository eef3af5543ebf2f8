// What the non-client area asks of the menus: the menu bar's rows, painting and tracking, and the
// window's system menu. Called by DefWindowProc's non-client handling with no lock held, on the
// window's own thread. The menu objects themselves are declared in menu.h.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/window/window_types.h"

namespace win {

// Height of the window's menu bar laid out in a bar `width` pixels wide: whole rows of
// SM_CYMENU, more than one when the items wrap; 0 when the window has no menu bar.
int MenuBarHeight(HWND window, int width);

// Draws the window's menu bar into `window_dc` (a DC with the window's origin) over `bar`.
void PaintMenuBar(HWND window, HDC window_dc, const RECT& bar);

// Menu-bar tracking, a modal loop on the calling thread. From the mouse: the press at the
// desktop point `screen`. From the keyboard: `mnemonic` 0 selects the first item (Alt alone,
// F10), a letter opens the item with that mnemonic (nothing happens when none has it).
void TrackMenuBarFromMouse(HWND window, POINT screen);
void TrackMenuBarFromKeyboard(HWND window, char mnemonic);

// Shows the window's system menu with its top-left corner at `screen` and tracks it; a pick
// sends WM_SYSCOMMAND(id) to the window. `from_keyboard` highlights the first item.
void TrackSystemMenu(HWND window, POINT screen, bool from_keyboard);

// True when the window's system menu has SC_CLOSE greyed or disabled.
bool IsSystemCloseGrayed(HWND window);

// Destroys the window's menu bar and its system menu copy. Called by DestroyWindow.
void ReleaseWindowMenus(HWND window);

}  // namespace win
