/*
 * Keeps a list of handles on each window, keyed by atom, with at most one entry per atom. SetProp
 * turns a string name into an atom and takes a reference to it, while GetProp and RemoveProp only
 * look the atom up, so asking for an unknown name creates nothing. Each call holds the kernel lock
 * throughout, which covers both the list and the atom table.
 */
#include "platform/window/window_properties.h"

#include <algorithm>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

// The atom a name stands for; 0 when a string name has no atom (so no property can have it).
ATOM AtomOf(const CHAR* name) {
  if (IS_INTATOM(name)) return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
  return platform::FindAtomLocked(name);
}

std::vector<Property>::iterator FindProperty(WindowRecord* w, ATOM atom) {
  return std::find_if(w->properties.begin(), w->properties.end(),
                      [atom](const Property& p) { return p.atom == atom; });
}

}  // namespace

BOOL SetProp(HWND hwnd, const CHAR* name, HANDLE data) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Atom 0 is refused because AtomOf uses 0 to say that there is none.
  if (!name || (IS_INTATOM(name) && !AtomOf(name))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool by_string = !IS_INTATOM(name);
  // Takes a reference before it is known whether the property exists; the code below keeps it or
  // gives it back.
  ATOM atom = by_string ? platform::AddAtomLocked(name) : AtomOf(name);
  if (!atom) return FALSE;
  auto it = FindProperty(w, atom);
  if (it == w->properties.end()) {
    w->properties.push_back({atom, data, by_string});
    return TRUE;
  }
  it->data = data;
  if (by_string) {
    if (it->holds_atom) {
      platform::DeleteAtomLocked(atom);  // one reference per property is enough
    } else {
      // The property was first set by number and held no reference, so it keeps the one just
      // taken.
      it->holds_atom = true;
    }
  }
  return TRUE;
}

HANDLE GetProp(HWND hwnd, const CHAR* name) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || !name) return nullptr;
  ATOM atom = AtomOf(name);
  if (!atom) return nullptr;
  auto it = FindProperty(w, atom);
  return it == w->properties.end() ? nullptr : it->data;
}

HANDLE RemoveProp(HWND hwnd, const CHAR* name) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || !name) return nullptr;
  ATOM atom = AtomOf(name);
  if (!atom) return nullptr;
  auto it = FindProperty(w, atom);
  if (it == w->properties.end()) return nullptr;
  HANDLE data = it->data;
  // Must come before the erase, which invalidates the iterator. The data itself is not freed but
  // goes back to the caller.
  if (it->holds_atom) platform::DeleteAtomLocked(atom);
  w->properties.erase(it);
  return data;
}

}  // namespace win
