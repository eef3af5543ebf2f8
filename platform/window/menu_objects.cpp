/*
 * Keeps the menus behind HMENU values in one table of slots, together with a record per window of
 * its bar and system menu. A new menu takes a freed slot or a fresh one; a lookup decodes the
 * handle and compares its generation before it hands out the object. Destroying a menu retires its
 * handle and takes its submenus along. The functions named Locked need the menu lock held by the
 * caller, and their pointers hold only as long as it is; SnapshotOf takes the lock itself.
 */
#include "platform/window/menu_objects.h"

#include <memory>

#include "platform/base/last_error.h"
#include "platform/window/menu.h"

namespace platform::menu {
namespace {

// A handle is kTag | generation << 16 | (slot + 1): a slot's generation moves on when its menu
// goes, so an old handle never names the slot's next menu.
constexpr std::uintptr_t kTag = 0x40000000;
constexpr std::uintptr_t kGenerationMask = 0x3FFF;
constexpr std::size_t kMaxSlots = 0xFFFF;

struct Slot {
  std::unique_ptr<MenuObject> object;
  std::uintptr_t generation = 1;
};

struct Table {
  std::vector<Slot> slots;
  std::vector<std::size_t> free;
  std::unordered_map<win::HWND, WindowMenus> windows;
};

Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

win::HMENU HandleOf(std::size_t slot, std::uintptr_t generation) {
  return reinterpret_cast<win::HMENU>(kTag | (generation << 16) | (slot + 1));
}

// Slot 0 in its first generation has the handle 0x40010001. Null fails the tag test, and a handle
// kept from before its menu was destroyed fails on the empty slot or on the generation.
bool SlotOf(win::HMENU handle, std::size_t* slot) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & ~(kGenerationMask << 16 | 0xFFFF)) != kTag || (value & 0xFFFF) == 0) return false;
  const std::size_t index = (value & 0xFFFF) - 1;
  Table& t = TheTable();
  if (index >= t.slots.size() || !t.slots[index].object) return false;
  if (t.slots[index].generation != ((value >> 16) & kGenerationMask)) return false;
  *slot = index;
  return true;
}

// Searches depth first in item order. An item with a submenu is searched through and never matched
// by its own id; the depth limit ends the search when menus contain each other.
bool FindByCommand(win::HMENU handle, win::UINT id, ItemRef* ref, int depth) {
  MenuObject* m = FindMenuLocked(handle);
  if (!m || depth > 64) return false;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& item = m->items[i];
    if (item.submenu) {
      if (FindByCommand(item.submenu, id, ref, depth + 1)) return true;
    } else if (!(item.flags & win::MF_SEPARATOR) && item.id == id) {
      *ref = {m, handle, i};
      return true;
    }
  }
  return false;
}

}  // namespace

std::mutex& MenuMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

win::HMENU AddMenuLocked(MenuObject object) {
  Table& t = TheTable();
  std::size_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) {
      win::SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
      return nullptr;
    }
    index = t.slots.size();
    t.slots.emplace_back();
  }
  t.slots[index].object = std::make_unique<MenuObject>(std::move(object));
  return HandleOf(index, t.slots[index].generation);
}

MenuObject* FindMenuLocked(win::HMENU handle) {
  std::size_t slot;
  if (!SlotOf(handle, &slot)) {
    win::SetLastError(win::ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return TheTable().slots[slot].object.get();
}

void DestroyMenuLocked(win::HMENU handle) {
  std::size_t slot;
  if (!SlotOf(handle, &slot)) return;
  Table& t = TheTable();
  // The object leaves the slot before the submenus are destroyed, so a menu that is reached again
  // through its own submenus is no longer found and the recursion ends.
  std::unique_ptr<MenuObject> object = std::move(t.slots[slot].object);
  Slot& s = t.slots[slot];
  // Generations run from 1 to 0x3FFF and then start at 1 again, which keeps them inside the
  // handle's 14 bits.
  s.generation = (s.generation & kGenerationMask) == kGenerationMask ? 1 : s.generation + 1;
  t.free.push_back(slot);
  if (object->window) {
    auto it = t.windows.find(object->window);
    if (it != t.windows.end()) {
      if (it->second.bar == handle) it->second.bar = nullptr;
      if (it->second.system == handle) it->second.system = nullptr;
    }
  }
  for (const MenuItem& item : object->items) {
    if (item.submenu) DestroyMenuLocked(item.submenu);
  }
}

bool FindItemLocked(win::HMENU handle, win::UINT item, win::UINT flags, ItemRef* ref) {
  MenuObject* m = FindMenuLocked(handle);
  if (!m) return false;
  if (flags & win::MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *ref = {m, handle, item};
    return true;
  }
  return FindByCommand(handle, item, ref, 0);
}

std::unordered_map<win::HWND, WindowMenus>& WindowMenusLocked() { return TheTable().windows; }

MenuSnapshot SnapshotOf(win::HMENU handle) {
  MenuLock lock(MenuMutex());
  MenuSnapshot snap;
  MenuObject* m = FindMenuLocked(handle);
  if (!m) return snap;
  snap.valid = true;
  snap.items = m->items;
  return snap;
}

}  // namespace platform::menu
