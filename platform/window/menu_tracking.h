// The menu loop: popups shown as top-level windows of the class "#32768" above every other
// window, driven by the mouse and the keyboard until an item is picked or the menu is dismissed.
// Internal to platform/window; runs on the calling thread with no lock held.
//
// Mouse: moving over an item highlights it and opens its submenu; releasing the button over an
// enabled item picks it (the right button too with TPM_RIGHTBUTTON); a press outside every popup
// and the bar ends the loop. Keys: Down and Up move the highlight (separators skipped, greyed
// items highlighted but never picked), Right opens the highlighted submenu or, from a bar's
// popup, the next bar item's, Left closes a submenu or goes to the previous bar item, Return
// opens or picks, Escape closes one level, Alt and F10 end the loop, a letter acts on the item
// with that mnemonic (several: the next of them is highlighted).
#pragma once

#include "platform/base/geometry.h"
#include "platform/window/window_types.h"

namespace platform::menu {

struct TrackRequest {
  win::HWND owner = nullptr;
  win::HMENU menu = nullptr;  // the popup, or the window's bar in bar mode
  bool bar_mode = false;
  bool system = false;        // a pick is WM_SYSCOMMAND(id, 0), sent
  win::UINT flags = 0;        // TPM_ bits
  win::POINT at{};            // popup mode: where the popup is placed by the TPM_ alignment
  bool select_first = false;  // popup mode: the first item starts highlighted
  // Bar mode: the item that starts selected, whether its popup opens at once, and whether that
  // popup starts with its first item highlighted.
  int bar_item = -1;
  bool open_bar_item = false;
};

// Answers whether the loop ran, and in *picked the id picked (0 when none was). Without
// TPM_RETURNCMD the pick has been delivered to the owner.
bool RunMenuLoop(const TrackRequest& request, win::UINT_PTR* picked);

// The window's bar: its menu, its rectangle in window coordinates (as last painted, else under the
// caption from the frame's sizes) laid out, and the window's origin on the screen. False when the
// window has no bar.
struct BarGeometry {
  win::HMENU menu = nullptr;
  win::RECT rect{};
  win::POINT origin{};
};
bool GetBarGeometry(win::HWND window, BarGeometry* geometry);

// Notes the bar's tracked item for painting (-1: none) and repaints the bar.
void ShowBarSelection(win::HWND window, int item, bool open);

// The bar item at a screen point (-1 when none), and the bar item with a mnemonic.
int BarItemAt(win::HWND window, win::POINT screen);
int BarItemWithMnemonic(win::HWND window, unsigned char mnemonic);

}  // namespace platform::menu
