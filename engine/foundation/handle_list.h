// CHandleList: an ordered list of pointers in which every entry keeps a stable 1-based id from its
// insertion to its removal, whatever is inserted, removed or moved around it. The slots live in
// one block that grows (16 slots at first, then 32 more each time) and never shrinks until
// FreeAll; entries in use and free slots form two doubly linked lists. Removed slots go to the
// tail of the free list and new entries take its head, so ids are reused oldest-freed first.
// Id 0 means "none"; slot 0 is never used. The list does not own the pointers.
#pragma once

#include <cstdint>

class CHandleList {
 public:
  struct Slot {
    std::int32_t prev;
    std::int32_t next;
    void* pointer;
    std::int32_t in_use;
  };

  CHandleList() = default;
  CHandleList(const CHandleList&) = delete;
  CHandleList& operator=(const CHandleList&) = delete;
  ~CHandleList();

  // Frees the block and clears the list.
  void FreeAll();

  // Insert an entry; answer its id, or 0 when memory runs out.
  std::int32_t AddHead(void* pointer);
  std::int32_t AddTail(void* pointer);
  // After entry id; id 0 inserts at the head, an id that names no entry at the tail.
  std::int32_t InsertAfter(std::int32_t id, void* pointer);
  // Moves entry id right behind entry after (0: to the head). Nothing when either names no entry,
  // when both are equal, or when the entry already stands there.
  void MoveAfter(std::int32_t id, std::int32_t after);
  // Removes entry id and clears its pointer; ids outside 1 to capacity - 1 are ignored.
  void Remove(std::int32_t id);

  // Iteration: answer the slot's pointer and move id to the next (previous) entry, 0 after the
  // last. For an id outside 1 to capacity - 1: null, id unchanged. Start from UsedHead (UsedTail).
  void* Next(std::int32_t& id) const;
  void* Prev(std::int32_t& id) const;

  // Replaces the pointer of slot id; ids outside 1 to capacity - 1 are ignored.
  void SetPointer(std::int32_t id, void* pointer);
  // The pointer of slot id; null outside 1 to capacity - 1.
  void* GetPointer(std::int32_t id) const;
  // The id of the first entry from the head that holds pointer; 0 when none.
  std::int32_t FindId(const void* pointer) const;

  std::int32_t UsedHead() const { return m_used_head; }
  std::int32_t UsedTail() const { return m_used_tail; }
  std::int32_t FreeHead() const { return m_free_head; }
  std::int32_t FreeTail() const { return m_free_tail; }
  std::int32_t Capacity() const { return m_capacity; }
  // 1 when id names an entry in use.
  bool IsInUse(std::int32_t id) const { return InRange(id) && m_slots[id].in_use != 0; }

 private:
  bool InRange(std::int32_t id) const { return id >= 1 && id < m_capacity; }
  // Makes sure a free slot exists; answers 0 when memory runs out.
  int Grow();
  // Takes the head of the free list for pointer; answers its id or 0.
  std::int32_t TakeFreeSlot(void* pointer);
  void LinkAfter(std::int32_t id, std::int32_t after);  // after 0: at the head
  void LinkAtTail(std::int32_t id);
  void Unlink(std::int32_t id);

  std::int32_t m_free_head = 0;
  std::int32_t m_used_head = 0;
  std::int32_t m_free_tail = 0;
  std::int32_t m_used_tail = 0;
  std::int32_t m_capacity = 0;
  Slot* m_slots = nullptr;
};
