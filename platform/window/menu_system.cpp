/*
 * Ties menus to windows: it finds and claims a window's bar, builds the system menu from a fixed
 * table and keeps its items enabled to match the window's style. The system menu is made on first
 * request and remembered in the window's menu record; reverting destroys it, and the next request
 * builds a fresh one. Where both locks are needed, the kernel lock is taken before the menu lock.
 * Releasing a window's menus drops the record and destroys the menus the window holds.
 */
#include "platform/window/menu_system.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/menu.h"
#include "platform/window/menu_bar.h"
#include "platform/window/menu_objects.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_position.h"
#include "platform/window/wm_state.h"

namespace platform::menu {
namespace {

constexpr win::UINT_PTR kScSize = 0xF000;
constexpr win::UINT_PTR kScMove = 0xF010;

struct SystemItem {
  win::UINT_PTR id;
  const char* text;
};
constexpr SystemItem kSystemItems[] = {
    {win::SC_RESTORE, "&Restore"}, {kScMove, "&Move"},          {kScSize, "&Size"},
    {win::SC_MINIMIZE, "Mi&nimize"}, {win::SC_MAXIMIZE, "Ma&ximize"}, {0, nullptr},
    {win::SC_CLOSE, "&Close\tAlt+F4"},
};

// A maximised window with a sizing frame and both boxes gets Restore and Minimize, while Move,
// Size and Maximize are refused. Minimising alone leaves Move enabled.
bool Enabled(win::UINT_PTR id, win::DWORD style) {
  const bool minimised = (style & win::WS_MINIMIZE) != 0;
  const bool maximised = (style & win::WS_MAXIMIZE) != 0;
  switch (id) {
    case win::SC_RESTORE: return minimised || maximised;
    case kScMove: return !maximised;
    case kScSize: return (style & win::WS_THICKFRAME) && !minimised && !maximised;
    case win::SC_MINIMIZE: return (style & win::WS_MINIMIZEBOX) && !minimised;
    case win::SC_MAXIMIZE: return (style & win::WS_MAXIMIZEBOX) && !maximised;
    default: return true;
  }
}

// A missing window or the desktop sets the last error; a child window gives null without touching
// it.
wm::WindowRecord* TopLevelRecordLocked(win::HWND window) {
  wm::WindowRecord* w = wm::FindWindowLocked(window);
  if (!w || w->IsDesktop()) {
    win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return (w->style & win::WS_CHILD) ? nullptr : w;
}

}  // namespace

bool WindowExists(win::HWND window) {
  KernelLock kernel(KernelMutex());
  wm::WindowRecord* w = wm::FindWindowLocked(window);
  return w && !w->IsDesktop();
}

win::HMENU WindowBar(win::HWND window) {
  KernelLock kernel(KernelMutex());
  wm::WindowRecord* w = TopLevelRecordLocked(window);
  if (!w || !w->menu) return nullptr;
  MenuLock lock(MenuMutex());
  MenuObject* m = FindMenuLocked(w->menu);
  if (!m) return nullptr;
  // The first window to ask becomes the menu's window, and later ones get the handle without
  // taking it over. ReleaseWindowMenus relies on this mark to decide which window destroys the
  // bar.
  if (!m->window) {
    m->window = window;
    WindowMenusLocked()[window].bar = w->menu;
  }
  return w->menu;
}

win::HMENU SystemMenuOf(win::HWND window, bool refresh) {
  KernelLock kernel(KernelMutex());
  wm::WindowRecord* w = TopLevelRecordLocked(window);
  if (!w) return nullptr;
  MenuLock lock(MenuMutex());
  WindowMenus& entry = WindowMenusLocked()[window];
  // The program may have destroyed its copy, so a remembered handle is looked up again and the
  // menu rebuilt when it is gone. The entry reference stays good meanwhile, since adding a menu
  // touches the slots and not the window map.
  MenuObject* m = entry.system ? FindMenuLocked(entry.system) : nullptr;
  if (!m) {
    MenuObject object;
    object.system = true;
    object.window = window;
    for (const SystemItem& s : kSystemItems) {
      MenuItem item;
      if (s.text) {
        item.id = s.id;
        item.text = s.text;
      } else {
        item.flags = win::MF_SEPARATOR;
      }
      object.items.push_back(item);
    }
    entry.system = AddMenuLocked(std::move(object));
    m = FindMenuLocked(entry.system);
    if (!m) return nullptr;
    refresh = true;
  }
  if (!refresh) return entry.system;
  for (MenuItem& item : m->items) {
    // Items the program added and submenus keep their state. Close is passed over too, so a
    // program that greys it finds it still grey after the menu has been opened again.
    if (item.submenu || (item.flags & win::MF_SEPARATOR) || item.id == win::SC_CLOSE) continue;
    bool known = false;
    for (const SystemItem& s : kSystemItems) known = known || (s.text && s.id == item.id);
    if (!known) continue;
    item.flags &= ~(win::MF_GRAYED | win::MF_DISABLED);
    if (!Enabled(item.id, w->style)) item.flags |= win::MF_GRAYED;
  }
  return entry.system;
}

}  // namespace platform::menu

namespace win {

HMENU GetSystemMenu(HWND window, BOOL revert) {
  if (!revert) return platform::menu::SystemMenuOf(window, false);
  HWND relayout = nullptr;
  {
    platform::KernelLock kernel(platform::KernelMutex());
    if (!platform::wm::FindWindowLocked(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    platform::menu::MenuLock lock(platform::menu::MenuMutex());
    auto& windows = platform::menu::WindowMenusLocked();
    auto it = windows.find(window);
    if (it != windows.end() && it->second.system) {
      platform::menu::DestroyMenuLocked(it->second.system);
      it->second.system = nullptr;
      relayout = window;
    }
  }
  // The close button follows the restored menu.
  if (relayout) {
    // Called after both locks are released, because a frame change sends messages to the window
    // procedure, which may call back into the menu functions.
    SetWindowPos(relayout, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return nullptr;
}

bool IsSystemCloseGrayed(HWND window) {
  platform::menu::MenuLock lock(platform::menu::MenuMutex());
  auto& windows = platform::menu::WindowMenusLocked();
  auto it = windows.find(window);
  // Without a copy of its own the window has the standard menu, where Close is enabled.
  if (it == windows.end() || !it->second.system) return false;
  platform::menu::MenuObject* m = platform::menu::FindMenuLocked(it->second.system);
  if (!m) return false;
  for (const platform::menu::MenuItem& item : m->items) {
    if (!item.submenu && !(item.flags & MF_SEPARATOR) && item.id == SC_CLOSE) {
      return (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    }
  }
  return true;  // a system menu without Close leaves nothing for the button to do
}

void ReleaseWindowMenus(HWND window) {
  platform::menu::MenuLock lock(platform::menu::MenuMutex());
  auto& windows = platform::menu::WindowMenusLocked();
  auto it = windows.find(window);
  if (it == windows.end()) return;
  // Copied because erasing the entry ends the iterator. With the entry gone first,
  // DestroyMenuLocked has no record left to clear.
  const platform::menu::WindowMenus menus = it->second;
  windows.erase(it);
  if (menus.system) platform::menu::DestroyMenuLocked(menus.system);
  if (menus.bar) {
    platform::menu::MenuObject* m = platform::menu::FindMenuLocked(menus.bar);
    // A bar that belongs to another window is left alone.
    if (m && m->window == window) platform::menu::DestroyMenuLocked(menus.bar);
  }
}

}  // namespace win
