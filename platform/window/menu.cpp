/*
 * Implements the menu calls on menu objects guarded by one menu mutex. An edit finds the menu or
 * item under that lock, changes the item list and the parent links between menus, and lets go of
 * the lock before a window frame is laid out again. Where window records are touched as well, the
 * kernel lock is taken first and the menu lock second. A submenu has at most one parent, so the
 * menus form trees.
 */
#include "platform/window/menu.h"

#include <algorithm>
#include <cstring>

#include "platform/base/error_codes.h"
#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/window/menu_objects.h"
#include "platform/window/menu_system.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::menu::FindItemLocked;
using platform::menu::FindMenuLocked;
using platform::menu::ItemRef;
using platform::menu::MenuItem;
using platform::menu::MenuLock;
using platform::menu::MenuMutex;
using platform::menu::MenuObject;

// A separator loses these bits, because it has no state of its own.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
// What a stored item keeps of the caller's flags. MF_BYPOSITION is masked away because it
// describes the call and not the item.
constexpr UINT kKeptBits = kStateBits | MF_POPUP | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK;
// Doubles as the "no such item" answer and as a position past any end for AppendMenuA.
constexpr UINT kNoItem = 0xFFFFFFFF;

// True when `candidate` is `menu` or one of the menus that hold it.
bool IsSelfOrAbove(HMENU candidate, HMENU menu) {
  // The step limit ends the walk even if the parent links should ever form a loop.
  for (int depth = 0; menu && depth < 1000; ++depth) {
    if (menu == candidate) return true;
    MenuObject* m = FindMenuLocked(menu);
    menu = m ? m->parent : nullptr;
  }
  return false;
}

// The item the flags describe, checked; false (with the error set) for bad input.
bool MakeItem(HMENU into, UINT flags, UINT_PTR id, const CHAR* text, MenuItem* item) {
  if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  item->flags = flags & kKeptBits;
  // A separator takes no text, id or submenu from the caller: MF_SEPARATOR | MF_POPUP | MF_GRAYED
  // is stored as MF_SEPARATOR alone.
  if (flags & MF_SEPARATOR) {
    item->flags &= ~(MF_POPUP | kStateBits);
    return true;
  }
  item->text = text ? text : "";
  if (flags & MF_POPUP) {
    const auto submenu = reinterpret_cast<HMENU>(id);
    MenuObject* sub = FindMenuLocked(submenu);
    if (!sub) return false;
    // A submenu held elsewhere is refused, since it has room for one parent. The second test
    // catches loops: when A holds B, inserting A into B walks from B up to A and fails.
    if (sub->parent || IsSelfOrAbove(submenu, into)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    item->submenu = submenu;
  } else {
    item->id = id;
  }
  return true;
}

// Completes what MakeItem approved: MakeItem checks the submenu without changing it, and the
// parent link is set once the insertion or replacement is certain to go ahead.
void Adopt(HMENU parent, const MenuItem& item) {
  if (MenuObject* sub = item.submenu ? FindMenuLocked(item.submenu) : nullptr) sub->parent = parent;
}

// Lays the frame of the window out again and repaints it (the menu bar's rows or the close
// button may have changed).
void RelayoutFrame(HWND window) {
  // Null means that no frame is affected, so callers can pass on the answer of CloseButtonWindow
  // untested. They call this after their lock scopes have ended.
  if (window) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The window whose close button follows the item, when the item is a system menu's Close.
HWND CloseButtonWindow(const MenuObject& m, const MenuItem& item) {
  return (m.system && !item.submenu && item.id == SC_CLOSE) ? m.window : nullptr;
}

// Shared by DeleteMenu and RemoveMenu. With `destroy` a held submenu goes too; without it the
// submenu just loses its parent, so that it can be inserted again.
BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroy) {
  HWND relayout = nullptr;
  {
    MenuLock lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, position, flags, &ref)) {
      // The item error is set for an existing menu alone; a bad handle keeps its own error.
      if (FindMenuLocked(menu)) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    // A copy, because the erase below would invalidate a reference while the submenu handle is
    // still needed.
    MenuItem item = ref.menu->items[ref.index];
    relayout = CloseButtonWindow(*ref.menu, item);
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
    if (item.submenu) {
      if (destroy) {
        platform::menu::DestroyMenuLocked(item.submenu);
      } else if (MenuObject* sub = FindMenuLocked(item.submenu)) {
        sub->parent = nullptr;
      }
    }
  }
  RelayoutFrame(relayout);
  return TRUE;
}

HMENU NewMenu(bool bar) {
  MenuLock lock(MenuMutex());
  platform::menu::MenuObject object;
  object.bar = bar;
  return platform::menu::AddMenuLocked(std::move(object));
}

}  // namespace

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

BOOL IsMenu(HMENU menu) {
  MenuLock lock(MenuMutex());
  return FindMenuLocked(menu) ? TRUE : FALSE;
}

// Takes the kernel lock before the menu lock, as SetMenu does; the opposite order in either could
// deadlock the two.
BOOL DestroyMenu(HMENU menu) {
  platform::KernelLock kernel(platform::KernelMutex());
  MenuLock lock(MenuMutex());
  MenuObject* m = FindMenuLocked(menu);
  if (!m) return FALSE;
  // A window left with a destroyed bar has no bar.
  if (m->window && !m->system) {
    // The window record is cleared just when it still names this menu, so a bar set in the
    // meantime survives.
    if (platform::wm::WindowRecord* w = platform::wm::FindWindowLocked(m->window); w && w->menu == menu) {
      w->menu = nullptr;
    }
  }
  if (m->parent) {
    // The holder's popup item goes as well, or it would keep a handle to a destroyed menu.
    if (MenuObject* holder = FindMenuLocked(m->parent)) {
      auto& items = holder->items;
      items.erase(std::remove_if(items.begin(), items.end(),
                                 [menu](const MenuItem& item) { return item.submenu == menu; }),
                  items.end());
    }
  }
  platform::menu::DestroyMenuLocked(menu);
  return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_submenu, const CHAR* text) {
  MenuLock lock(MenuMutex());
  MenuObject* m = FindMenuLocked(menu);
  if (!m) return FALSE;
  MenuItem item;
  // Checked before anything changes, so a refused item leaves both menus as they were.
  if (!MakeItem(menu, flags, id_or_submenu, text, &item)) return FALSE;
  // Starting from the end makes an insertion before an unknown command id an append.
  std::size_t index = m->items.size();
  if (flags & MF_BYPOSITION) {
    // Clamped: position 9 in a menu of three items gives index 3, the end.
    index = std::min<std::size_t>(position, m->items.size());
  } else {
    for (std::size_t i = 0; i < m->items.size(); ++i) {
      const MenuItem& other = m->items[i];
      // Popup items and separators carry no command id, so they cannot match.
      if (!other.submenu && !(other.flags & MF_SEPARATOR) && other.id == position) {
        index = i;
        break;
      }
    }
  }
  Adopt(menu, item);
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id_or_submenu, const CHAR* text) {
  // The huge position is clamped to the item count, and the forced MF_BYPOSITION keeps it from
  // being searched for as a command id.
  return InsertMenuA(menu, kNoItem, flags | MF_BYPOSITION, id_or_submenu, text);
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_submenu, const CHAR* text) {
  HWND relayout = nullptr;
  {
    MenuLock lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, position, flags, &ref)) {
      if (FindMenuLocked(menu)) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    MenuItem& old = ref.menu->items[ref.index];
    const HMENU old_submenu = old.submenu;
    MenuItem item;
    // MakeItem would refuse this submenu because it already has a parent, and the other branch
    // would destroy it, so the item is built here directly.
    if (old_submenu && (flags & MF_POPUP) && reinterpret_cast<HMENU>(id_or_submenu) == old_submenu) {
      // The same submenu stays where it is.
      item.flags = flags & kKeptBits;
      item.text = text ? text : "";
      item.submenu = old_submenu;
    } else {
      // The menu that holds the item is passed, which can be a submenu of `menu` when the search
      // was by command. Failing here still leaves the old submenu alive.
      if (!MakeItem(ref.handle, flags, id_or_submenu, text, &item)) return FALSE;
      if (old_submenu) platform::menu::DestroyMenuLocked(old_submenu);
      Adopt(ref.handle, item);
    }
    // Close is looked for before and after the replacement, since either losing or gaining it
    // changes the window's button.
    const bool was_close = CloseButtonWindow(*ref.menu, ref.menu->items[ref.index]) != nullptr;
    ref.menu->items[ref.index] = std::move(item);
    if (was_close || CloseButtonWindow(*ref.menu, ref.menu->items[ref.index])) relayout = ref.menu->window;
  }
  RelayoutFrame(relayout);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuLock lock(MenuMutex());
  ItemRef ref;
  if (!FindItemLocked(menu, item, flags, &ref)) return kNoItem;
  MenuItem& it = ref.menu->items[ref.index];
  const DWORD previous = it.flags & MF_CHECKED;
  // Flags without MF_CHECKED uncheck the item, as MF_UNCHECKED is 0. An item with 0x0009 given 0
  // answers 0x0008 and keeps 0x0001, its greyed bit.
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HWND relayout = nullptr;
  DWORD previous;
  {
    MenuLock lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, item, flags, &ref)) return static_cast<BOOL>(kNoItem);
    MenuItem& it = ref.menu->items[ref.index];
    previous = it.flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so MF_ENABLED, which is 0, clears whichever was set.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    if (previous != (it.flags & (MF_GRAYED | MF_DISABLED))) relayout = CloseButtonWindow(*ref.menu, it);
  }
  RelayoutFrame(relayout);
  return static_cast<BOOL>(previous);
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  MenuLock lock(MenuMutex());
  MenuObject* m = FindMenuLocked(menu);
  if (!m) return FALSE;
  // The ends of the range may come in either order.
  const UINT low = std::min(first, last), high = std::max(first, last);
  if (check < low || check > high) return FALSE;
  auto plain = [](const MenuItem& it) { return !it.submenu && !(it.flags & MF_SEPARATOR); };
  if (flags & MF_BYPOSITION) {
    // Testing `high` covers `low` and `check` too, and it happens before any item is changed.
    if (high >= m->items.size() || !plain(m->items[check])) return FALSE;
    for (UINT i = low; i <= high; ++i) {
      MenuItem& it = m->items[i];
      if (!plain(it)) continue;
      it.flags = (it.flags & ~MF_CHECKED) | (i == check ? MF_CHECKED : 0);
      if (i == check) it.radio = true;
    }
    return TRUE;
  }
  ItemRef ref;
  // The search can land in a submenu; the radio group is then that submenu's items. With range 100
  // to 102 and check 101, items 100 and 102 lose their mark wherever they stand in it.
  if (!FindItemLocked(menu, check, MF_BYCOMMAND, &ref)) return FALSE;
  for (MenuItem& it : ref.menu->items) {
    if (!plain(it) || it.id < low || it.id > high) continue;
    it.flags = (it.flags & ~MF_CHECKED) | (it.id == check ? MF_CHECKED : 0);
    if (it.id == check) it.radio = true;
  }
  return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuLock lock(MenuMutex());
  ItemRef ref;
  if (!FindItemLocked(menu, item, flags, &ref)) return kNoItem;
  const MenuItem& it = ref.menu->items[ref.index];
  UINT state = it.flags & kKeptBits;
  if (it.submenu) {
    MenuObject* sub = FindMenuLocked(it.submenu);
    // Capped at 255 to fit the eight bits it gets in the answer.
    const UINT count = sub ? static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF)) : 0;
    // The low byte is cut out first so that higher flags cannot mix with the count: a greyed popup
    // item with three entries answers 0x0311.
    state = (state & 0xFF) | MF_POPUP | (count << 8);
  }
  return state;
}

int GetMenuStringA(HMENU menu, UINT item, CHAR* buffer, int max, UINT flags) {
  MenuLock lock(MenuMutex());
  ItemRef ref;
  if (!FindItemLocked(menu, item, flags, &ref)) {
    // A missing item still leaves the caller with a terminated, empty string.
    if (buffer && max > 0) buffer[0] = 0;
    return 0;
  }
  const std::string& text = ref.menu->items[ref.index].text;
  if (!buffer) return static_cast<int>(text.size());
  if (max <= 0) return 0;
  // One byte is kept for the terminator: "Open" with max 4 is copied as "Ope" and answers 3.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(max - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuLock lock(MenuMutex());
  MenuObject* m = FindMenuLocked(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return kNoItem;
  const MenuItem& it = m->items[static_cast<std::size_t>(position)];
  if (it.submenu) return kNoItem;
  return static_cast<UINT>(it.id);
}

int GetMenuItemCount(HMENU menu) {
  MenuLock lock(MenuMutex());
  MenuObject* m = FindMenuLocked(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuLock lock(MenuMutex());
  MenuObject* m = FindMenuLocked(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<std::size_t>(position)].submenu;
}

HMENU GetMenu(HWND window) { return platform::menu::WindowBar(window); }

BOOL SetMenu(HWND window, HMENU menu) {
  bool changed = false;
  {
    platform::KernelLock kernel(platform::KernelMutex());
    platform::wm::WindowRecord* w = platform::wm::FindWindowLocked(window);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->style & WS_CHILD) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    MenuLock lock(MenuMutex());
    MenuObject* m = nullptr;
    // The new menu is resolved before the old one is let go, so a bad handle leaves the window's
    // bar in place.
    if (menu && !(m = FindMenuLocked(menu))) return FALSE;
    if (m && m->system) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The old bar loses its link to the window but stays alive, and the caller can use or destroy
    // it.
    if (MenuObject* old = w->menu ? FindMenuLocked(w->menu) : nullptr; old && old->window == window) {
      old->window = nullptr;
    }
    // Compared before the assignment below; setting the same bar again causes no new layout.
    changed = w->menu != menu;
    w->menu = menu;
    if (m) m->window = window;
    // The bar is noted in the window record, the menu and this per-window entry, so all three
    // change together under both locks.
    platform::menu::WindowMenusLocked()[window].bar = menu;
  }
  if (changed) RelayoutFrame(window);
  return TRUE;
}

BOOL DrawMenuBar(HWND window) {
  if (!platform::menu::WindowExists(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Needed after edits such as InsertMenuA or CheckMenuItem on a bar, which change the items
  // without repainting the window.
  RelayoutFrame(window);
  return TRUE;
}

}  // namespace win
