/*
 * Keeps named atoms in a vector whose index gives the atom number, so a lookup by atom is an index
 * and a lookup by name is a linear scan. The win functions check their arguments, take the kernel
 * lock and call the Locked functions, which expect it to be held already. A slot is live while its
 * reference count is above zero, and freed slots are reused.
 */
#include "platform/base/atom_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/kernel_lock.h"
#include "platform/base/last_error.h"

namespace platform {
namespace {

constexpr std::size_t kMaxNameLength = 255;
// 0x10000 - 0xC000 leaves 16384 string atoms, the last being 0xFFFF, so the casts to ATOM lose
// nothing.
constexpr std::size_t kMaxAtoms = 0x10000 - win::MAXINTATOM;

struct Entry {
  std::string name;  // empty: free slot
  std::uint32_t references = 0;
};

// Slot i holds atom 0xC000 + i. Kernel lock held.
std::vector<Entry>& Entries() {
  // Allocated once and not deleted, so the table stays usable while static objects are being
  // destroyed.
  static std::vector<Entry>* entries = new std::vector<Entry>;
  return *entries;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds ASCII letters only, so matching does not depend on the locale.
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The pointer goes into the vector and is good only until an insertion may move the entries, so it
// must not be kept past the lock.
Entry* EntryOf(win::ATOM atom) {
  if (atom < win::MAXINTATOM) return nullptr;
  std::size_t slot = atom - win::MAXINTATOM;
  auto& entries = Entries();
  if (slot >= entries.size() || entries[slot].references == 0) return nullptr;
  return &entries[slot];
}

}  // namespace

win::ATOM FindAtomLocked(std::string_view name) {
  auto& entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].references > 0 && SameName(entries[i].name, name)) {
      return static_cast<win::ATOM>(win::MAXINTATOM + i);
    }
  }
  return 0;
}

win::ATOM AddAtomLocked(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Looking for a live entry first keeps each name in one slot; the first spelling added is the
  // one kept.
  if (win::ATOM atom = FindAtomLocked(name)) {
    ++EntryOf(atom)->references;
    return atom;
  }
  auto& entries = Entries();
  auto free_slot = std::find_if(entries.begin(), entries.end(),
                                [](const Entry& e) { return e.references == 0; });
  if (free_slot == entries.end()) {
    if (entries.size() >= kMaxAtoms) {
      win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    // Insertion may reallocate, so the iterator is replaced by the one it returns.
    free_slot = entries.insert(entries.end(), Entry{});
  }
  free_slot->name = std::string(name);
  free_slot->references = 1;
  return static_cast<win::ATOM>(win::MAXINTATOM + (free_slot - entries.begin()));
}

bool DeleteAtomLocked(win::ATOM atom) {
  Entry* entry = EntryOf(atom);
  if (!entry) return false;
  // Slots are not erased, since that would renumber the atoms behind them.
  if (--entry->references == 0) entry->name.clear();
  return true;
}

}  // namespace platform

namespace win {

ATOM GlobalAddAtom(const CHAR* name) {
  if (!name || IS_INTATOM(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::KernelLock lock(platform::KernelMutex());
  return platform::AddAtomLocked(name);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom < MAXINTATOM) return 0;  // integer atoms are not counted
  platform::KernelLock lock(platform::KernelMutex());
  if (!platform::DeleteAtomLocked(atom)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return atom;
  }
  return 0;
}

ATOM GlobalFindAtom(const CHAR* name) {
  if (!name || IS_INTATOM(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::KernelLock lock(platform::KernelMutex());
  ATOM atom = platform::FindAtomLocked(name);
  if (!atom) SetLastError(ERROR_FILE_NOT_FOUND);
  return atom;
}

UINT GlobalGetAtomName(ATOM atom, CHAR* buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  platform::KernelLock lock(platform::KernelMutex());
  const platform::Entry* entry = platform::EntryOf(atom);
  if (!entry) {
    buffer[0] = '\0';
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // One byte is kept for the NUL: with size 4, "Sound" is copied as "Sou" and 3 is returned.
  std::size_t n = std::min(entry->name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, entry->name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

}  // namespace win
