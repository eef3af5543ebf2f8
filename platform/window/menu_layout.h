// Sizes and pixels of menus in the classic look: the menu bar's items in rows of SM_CYMENU, and
// popups in a raised frame with a column for check marks, the labels, the accelerator texts
// right-aligned after them and a column for submenu arrows. Text is the GUI font. Internal to
// platform/window; called with no lock held.
#pragma once

#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/base/geometry.h"
#include "platform/window/menu_objects.h"

namespace platform::menu {

inline constexpr int kPopupFrame = 3;
inline constexpr int kPopupItemHeight = 17;
inline constexpr int kPopupSeparatorHeight = 9;

struct PopupLayout {
  int width = 0;
  int height = 0;
  std::vector<win::RECT> items;  // client coordinates of the popup window
  int accelerator_right = 0;     // where accelerator texts end
};

struct BarLayout {
  std::vector<win::RECT> items;  // in the coordinates the bar rectangle was given in
  int rows = 1;
};

PopupLayout LayoutPopup(const MenuSnapshot& menu);
BarLayout LayoutBar(const MenuSnapshot& menu, const win::RECT& bar);

void PaintPopup(win::HDC dc, const MenuSnapshot& menu, const PopupLayout& layout, int selected);
// open: the selected item's popup is showing (drawn pushed in), else the selection is drawn
// raised.
void PaintBar(win::HDC dc, const MenuSnapshot& menu, const BarLayout& layout, const win::RECT& bar,
              int selected, bool open);

// The item's mnemonic (the character after a single '&'), folded to upper case; 0 without one.
unsigned char MnemonicOf(const MenuItem& item);

bool IsSelectable(const MenuItem& item);  // not a separator
bool IsEnabled(const MenuItem& item);     // neither greyed nor disabled

}  // namespace platform::menu
