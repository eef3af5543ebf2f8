/*
 * Turns handles into shared object references and back through one process-wide slot vector under
 * one mutex. AddObject puts an object into a slot and stamps the handle on it; FindObject checks a
 * handle against its slot and answers a new reference, so the object outlives a removal by another
 * thread. Removal always goes through RemoveLocked, which retires the handle and passes the
 * table's reference out. The same lock guards the selection count and the pending flag, which
 * decide whether a deletion happens now or at the last DropSelection.
 */
#include "platform/gdi/gdi_table.h"

#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"

namespace platform::gdi {

// Reaches the private fields of GdiObject that the table lock guards, so a caller must hold that
// lock.
struct TableAccess {
  static win::HGDIOBJ& Handle(GdiObject& o) { return o.handle_; }
  static bool& Stock(GdiObject& o) { return o.stock_; }
  static bool& Pending(GdiObject& o) { return o.delete_pending_; }
  static int& Selections(GdiObject& o) { return o.selections_; }
};

namespace {

// A handle is (generation << 20) | (slot << 2): it fits 32 bits, is never 0, and a slot's
// generation changes each time it is reused (slots are reused oldest first).
constexpr std::uint32_t kSlotBits = 18;
// Both the highest slot index (262143) and the mask that cuts the slot out of a handle. AddObject
// grows the vector while its size is at most this, so the last index still fits in 18 bits.
constexpr std::uint32_t kMaxSlots = (1u << kSlotBits) - 1;
constexpr std::uint32_t kGenerationMask = 0xFFF;

struct Slot {
  std::shared_ptr<GdiObject> object;
  std::uint32_t generation = 1;
  // The kind and generation of the object that last left the slot.
  ObjectKind gone_kind{};
  std::uint32_t gone_generation = 0;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::deque<std::uint32_t> free;
};

Table& TheTable() {
  // Never destroyed: objects may still be released during static destruction.
  static Table* table = new Table;
  return *table;
}

win::HGDIOBJ MakeHandle(std::uint32_t slot, std::uint32_t generation) {
  return reinterpret_cast<win::HGDIOBJ>(static_cast<std::uintptr_t>((generation << 20) | (slot << 2)));
}

// Example: 0x00300014 splits into slot 5 and generation 3, and resolves only while slot 5 holds an
// object of generation 3. The pointer is good only under the lock, since AddObject may grow the
// vector and move the slots.
Slot* SlotOfLocked(Table& t, win::HGDIOBJ handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value == 0 || (value & 3) != 0 || value > 0xFFFFFFFFu) return nullptr;
  const auto slot = static_cast<std::uint32_t>((value >> 2) & kMaxSlots);
  const auto generation = static_cast<std::uint32_t>(value >> 20);
  if (slot == 0 || slot >= t.slots.size()) return nullptr;
  Slot& s = t.slots[slot];
  if (!s.object || s.generation != generation) return nullptr;
  return &s;
}

// Answers the table's reference, to be dropped after the lock is released (an object's destructor
// may itself use the table).
std::shared_ptr<GdiObject> RemoveLocked(Table& t, GdiObject& object) {
  Slot* s = SlotOfLocked(t, TableAccess::Handle(object));
  if (!s || s->object.get() != &object) return nullptr;
  const auto slot = static_cast<std::uint32_t>(s - t.slots.data());
  TableAccess::Handle(object) = nullptr;
  s->gone_kind = object.kind();
  s->gone_generation = s->generation;
  std::shared_ptr<GdiObject> gone = std::move(s->object);
  // Generations run from 1 to 4095 and then start again at 1. Skipping 0 keeps a handle from
  // looking like a bare slot number.
  s->generation = (s->generation & kGenerationMask) + 1;
  if (s->generation > kGenerationMask) s->generation = 1;
  try {
    t.free.push_back(slot);
  } catch (const std::bad_alloc&) {
    // The slot is lost; the table stays consistent.
  }
  return gone;
}

}  // namespace

win::HGDIOBJ GdiObject::handle() const {
  // The mutex is not recursive: code that already holds the table lock must read the field through
  // TableAccess instead.
  std::lock_guard<std::mutex> guard(TheTable().lock);
  return handle_;
}

void SetInvalidHandleError() { win::SetLastError(win::ERROR_INVALID_HANDLE); }

win::HGDIOBJ AddObject(std::shared_ptr<GdiObject> object, bool stock) {
  if (!object) return nullptr;
  Table& t = TheTable();
  std::unique_lock<std::mutex> guard(t.lock);
  std::uint32_t slot = 0;
  try {
    if (!t.free.empty()) {
      slot = t.free.front();
      t.free.pop_front();
    } else if (t.slots.size() <= kMaxSlots) {
      t.slots.emplace_back();
      slot = static_cast<std::uint32_t>(t.slots.size() - 1);
    }
  } catch (const std::bad_alloc&) {
    slot = 0;
  }
  // Slot 0 stands for failure here: either every index is in use or growing the vector threw.
  if (slot == 0) {
    guard.unlock();
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Slot& s = t.slots[slot];
  const win::HGDIOBJ handle = MakeHandle(slot, s.generation);
  TableAccess::Handle(*object) = handle;
  TableAccess::Stock(*object) = stock;
  s.object = std::move(object);
  return handle;
}

std::shared_ptr<GdiObject> FindObject(win::HGDIOBJ handle) {
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (Slot* s = SlotOfLocked(t, handle)) return s->object;
  }
  SetInvalidHandleError();
  return nullptr;
}

bool RemoveObject(GdiObject& object) {
  Table& t = TheTable();
  // Declared before the guard so that it is destroyed after the guard has unlocked; the object's
  // destructor may then use the table.
  std::shared_ptr<GdiObject> gone;
  std::lock_guard<std::mutex> guard(t.lock);
  if (!TableAccess::Handle(object)) return false;
  gone = RemoveLocked(t, object);
  return true;
}

bool TakeSelection(GdiObject& object, bool exclusive) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  if (!TableAccess::Handle(object) || TableAccess::Pending(object)) return false;
  // A stock object is exempt, so one stock bitmap can be selected into several device contexts at
  // once.
  if (exclusive && TableAccess::Selections(object) > 0 && !TableAccess::Stock(object)) return false;
  ++TableAccess::Selections(object);
  return true;
}

void DropSelection(GdiObject& object) {
  Table& t = TheTable();
  std::shared_ptr<GdiObject> gone;
  std::lock_guard<std::mutex> guard(t.lock);
  int& n = TableAccess::Selections(object);
  if (n > 0) --n;
  // Completes a deletion that DeleteGdiObject put off. With two selections, the delete only sets
  // the flag, the first drop leaves 1 and the second removes the object.
  if (n == 0 && TableAccess::Pending(object)) gone = RemoveLocked(t, object);
}

bool DeleteGdiObject(win::HGDIOBJ handle) {
  Table& t = TheTable();
  std::shared_ptr<GdiObject> gone;
  std::lock_guard<std::mutex> guard(t.lock);
  Slot* s = SlotOfLocked(t, handle);
  if (!s || s->object->kind() == ObjectKind::kDC) {
    SetInvalidHandleError();
    return false;
  }
  GdiObject& object = *s->object;
  if (TableAccess::Stock(object)) return true;
  // The handle still resolves while the deletion is pending, but TakeSelection refuses new
  // selections.
  if (TableAccess::Selections(object) > 0) {
    TableAccess::Pending(object) = true;
    return true;
  }
  gone = RemoveLocked(t, object);
  return true;
}

ObjectKind KindOfDeletedHandle(win::HGDIOBJ handle) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value == 0 || (value & 3) != 0 || value > 0xFFFFFFFFu) return ObjectKind{};
  const auto slot = static_cast<std::uint32_t>((value >> 2) & kMaxSlots);
  if (slot == 0 || slot >= t.slots.size()) return ObjectKind{};
  const Slot& s = t.slots[slot];
  // After slot 5 of generation 3 is emptied, gone_generation is 3 and generation is 4, so only the
  // handle that was removed last matches.
  if (s.object || s.gone_generation != static_cast<std::uint32_t>(value >> 20)) return ObjectKind{};
  return s.gone_kind;
}

int CountObjects(ObjectKind kind) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  int n = 0;
  for (const Slot& s : t.slots) {
    if (s.object && s.object->kind() == kind) ++n;
  }
  return n;
}

}  // namespace platform::gdi
