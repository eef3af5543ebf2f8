/*
 * Keeps an ordered pointer list in an array whose indexes serve as ids, so the block can move in
 * memory without changing an id. Used and free slots form two chains through the same prev and
 * next fields, with 0 as the end of both. Adding takes a slot from the free chain, growing the
 * block when that chain is empty, and links it into the used chain; removing goes the other way.
 */
#include "engine/foundation/handle_list.h"

#include <cstring>

#include "engine/foundation/memory.h"

namespace {

constexpr std::int32_t kFirstBlock = 16;
constexpr std::int32_t kGrowth = 32;

}  // namespace

CHandleList::~CHandleList() { FreeMemory(&m_slots); }

void CHandleList::FreeAll() {
  FreeMemory(&m_slots);
  m_free_head = m_used_head = m_free_tail = m_used_tail = m_capacity = 0;
}

int CHandleList::Grow() {
  if (m_slots == nullptr) {
    if (!AllocZeroedMemory(sizeof(Slot) * kFirstBlock, &m_slots)) return 0;
    for (std::int32_t i = 1; i < kFirstBlock; ++i) {
      m_slots[i].prev = i - 1;  // slot 1 has no predecessor: 0
      m_slots[i].next = i + 1 < kFirstBlock ? i + 1 : 0;
    }
    m_capacity = kFirstBlock;
    m_free_head = 1;
    m_free_tail = kFirstBlock - 1;
    return 1;
  }
  // Growing only with an empty free chain lets the new slots become the whole chain below: from
  // capacity 16 they are ids 16 to 47.
  if (m_free_head != 0) return 1;
  std::int64_t capacity = static_cast<std::int64_t>(m_capacity) + kGrowth;
  if (capacity > INT32_MAX) return 0;
  if (!ReallocMemory(sizeof(Slot) * static_cast<std::size_t>(capacity), &m_slots)) return 0;
  std::int32_t first = m_capacity;
  std::int32_t last = first + kGrowth - 1;
  // The reallocated part has undefined contents; in_use must be 0 there, or IsInUse would accept
  // ids not yet handed out.
  std::memset(static_cast<void*>(m_slots + first), 0, sizeof(Slot) * kGrowth);
  for (std::int32_t i = first; i <= last; ++i) {
    m_slots[i].prev = i > first ? i - 1 : 0;
    m_slots[i].next = i < last ? i + 1 : 0;
  }
  m_capacity = static_cast<std::int32_t>(capacity);
  m_free_head = first;
  m_free_tail = last;
  return 1;
}

std::int32_t CHandleList::TakeFreeSlot(void* pointer) {
  if (!Grow()) return 0;
  std::int32_t id = m_free_head;
  // Taken after Grow, which may move the block.
  Slot& slot = m_slots[id];
  m_free_head = slot.next;
  if (m_free_head != 0) {
    m_slots[m_free_head].prev = 0;
  } else {
    m_free_tail = 0;
  }
  slot.prev = slot.next = 0;
  slot.pointer = pointer;
  slot.in_use = 1;
  return id;
}

void CHandleList::LinkAfter(std::int32_t id, std::int32_t after) {
  Slot& slot = m_slots[id];
  std::int32_t next = after == 0 ? m_used_head : m_slots[after].next;
  slot.prev = after;
  slot.next = next;
  if (after == 0) {
    m_used_head = id;
  } else {
    m_slots[after].next = id;
  }
  if (next == 0) {
    m_used_tail = id;
  } else {
    m_slots[next].prev = id;
  }
}

// On an empty list m_used_tail is 0, which LinkAfter reads as the head, so the entry becomes both
// ends.
void CHandleList::LinkAtTail(std::int32_t id) { LinkAfter(id, m_used_tail); }

void CHandleList::Unlink(std::int32_t id) {
  Slot& slot = m_slots[id];
  if (slot.prev == 0) {
    m_used_head = slot.next;
  } else {
    m_slots[slot.prev].next = slot.next;
  }
  if (slot.next == 0) {
    m_used_tail = slot.prev;
  } else {
    m_slots[slot.next].prev = slot.prev;
  }
  slot.prev = slot.next = 0;
}

std::int32_t CHandleList::AddHead(void* pointer) {
  std::int32_t id = TakeFreeSlot(pointer);
  if (id != 0) LinkAfter(id, 0);
  return id;
}

std::int32_t CHandleList::AddTail(void* pointer) {
  std::int32_t id = TakeFreeSlot(pointer);
  if (id != 0) LinkAtTail(id);
  return id;
}

std::int32_t CHandleList::InsertAfter(std::int32_t id, void* pointer) {
  if (id == 0) return AddHead(pointer);
  // An id that names no entry (beyond the block, or a free slot) cannot be linked after.
  if (!IsInUse(id)) return AddTail(pointer);
  std::int32_t new_id = TakeFreeSlot(pointer);
  if (new_id != 0) LinkAfter(new_id, id);
  return new_id;
}

void CHandleList::MoveAfter(std::int32_t id, std::int32_t after) {
  if (id == after || !IsInUse(id)) return;
  if (after != 0 && !IsInUse(after)) return;
  if (after == 0 ? m_used_head == id : m_slots[after].next == id) return;
  Unlink(id);
  // Neighbours are looked up after Unlink: moving 1 behind 3 in the order 1, 2, 3 first leaves 2,
  // 3 and then gives 2, 3, 1.
  LinkAfter(id, after);
}

void CHandleList::Remove(std::int32_t id) {
  if (!InRange(id)) return;
  Slot& slot = m_slots[id];
  slot.pointer = nullptr;
  // A slot that is already free must not be chained a second time, which would break the free
  // list.
  if (slot.in_use == 0) return;
  Unlink(id);
  slot.in_use = 0;
  slot.prev = m_free_tail;
  slot.next = 0;
  if (m_free_tail == 0) {
    m_free_head = id;
  } else {
    m_slots[m_free_tail].next = id;
  }
  m_free_tail = id;
}

void* CHandleList::Next(std::int32_t& id) const {
  if (!InRange(id)) return nullptr;
  const Slot& slot = m_slots[id];
  // id moves on before the caller gets the pointer, so the entry just returned can be removed
  // inside the loop. Stored pointers may be null, so loops should end on id 0.
  id = slot.next;
  return slot.pointer;
}

void* CHandleList::Prev(std::int32_t& id) const {
  if (!InRange(id)) return nullptr;
  const Slot& slot = m_slots[id];
  id = slot.prev;
  return slot.pointer;
}

void CHandleList::SetPointer(std::int32_t id, void* pointer) {
  if (InRange(id)) m_slots[id].pointer = pointer;
}

void* CHandleList::GetPointer(std::int32_t id) const { return InRange(id) ? m_slots[id].pointer : nullptr; }

// Walks the used chain, so the cost grows with the number of entries and free slots are not
// matched.
std::int32_t CHandleList::FindId(const void* pointer) const {
  for (std::int32_t id = m_used_head; id != 0; id = m_slots[id].next) {
    if (m_slots[id].pointer == pointer) return id;
  }
  return 0;
}
