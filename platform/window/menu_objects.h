// The menu objects behind HMENU handles. Internal to platform/window.
//
// One table of menus under the menu lock, a leaf lock: it may be taken under the kernel lock, and
// nothing else (no kernel lock, no GDI lock, no window procedure) is taken or called under it.
// Drawing and tracking work on copies of the items (MenuSnapshot).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/window_types.h"

namespace platform::menu {

struct MenuItem {
  win::UINT flags = 0;       // MF_ bits as given, MF_BYPOSITION taken out
  win::UINT_PTR id = 0;      // plain items; 0 for separators
  win::HMENU submenu = nullptr;
  std::string text;
  bool radio = false;        // checked by CheckMenuRadioItem: a bullet instead of a tick
};

struct MenuObject {
  bool bar = false;              // made by CreateMenu
  win::HWND window = nullptr;    // the window whose bar or system menu this is
  bool system = false;
  win::HMENU parent = nullptr;   // the menu holding it as a submenu
  std::vector<MenuItem> items;
};

std::mutex& MenuMutex();
using MenuLock = std::lock_guard<std::mutex>;

// Menu lock held for all of these.
win::HMENU AddMenuLocked(MenuObject object);
// Null (and ERROR_INVALID_MENU_HANDLE) for anything but a live menu's handle.
MenuObject* FindMenuLocked(win::HMENU handle);
// Removes the menu and its submenus from the table.
void DestroyMenuLocked(win::HMENU handle);

// Where an item named by position or command id lives.
struct ItemRef {
  MenuObject* menu = nullptr;
  win::HMENU handle = nullptr;
  std::size_t index = 0;
};
// By position in the menu itself, or by command id through the menu and its submenus in order.
bool FindItemLocked(win::HMENU handle, win::UINT item, win::UINT flags, ItemRef* ref);

// The window's system menu copy, bar, and the windows that have them.
struct WindowMenus {
  win::HMENU bar = nullptr;     // the last bar seen for the window
  win::HMENU system = nullptr;
  // The bar as last painted (window coordinates) and its tracked item while a menu loop runs.
  win::RECT bar_rect{};
  bool bar_rect_known = false;
  int bar_selected = -1;
  bool bar_open = false;  // the selected item's popup is showing
};
std::unordered_map<win::HWND, WindowMenus>& WindowMenusLocked();

// A copy of a menu's items for drawing and tracking.
struct MenuSnapshot {
  bool valid = false;
  std::vector<MenuItem> items;
};
MenuSnapshot SnapshotOf(win::HMENU handle);

}  // namespace platform::menu
