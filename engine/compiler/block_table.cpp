/*
 * Owns zeroed records behind a pointer array made on first use, so growing the array moves the
 * pointers and never the records.
 */
#include "engine/compiler/block_table.h"

#include <new>

#include "engine/foundation/memory.h"

std::int32_t CBlockTable::Add(std::int32_t kind) {
  if (!m_items) {
    m_items.reset(new (std::nothrow) CPointerArray());
    if (!m_items) return -1;
  }
  BlockRecord* record = nullptr;
  if (!AllocZeroedMemory(sizeof(BlockRecord), &record)) return -1;
  std::int32_t index = static_cast<std::int32_t>(m_items->GetSize());
  if (!m_items->SetAtGrow(index, record)) {
    // The array did not take the record, so nothing else would free it.
    FreeMemory(&record);
    return -1;
  }
  record->kind = kind;
  return index;
}

void CBlockTable::FreeItems() {
  if (!m_items) return;
  std::int32_t count = GetCount();
  for (std::int32_t i = 0; i < count; ++i) {
    void* record = m_items->GetAt(i);
    FreeMemory(&record);
  }
  m_items->RemoveAll();
}

void CBlockTable::MoveFrom(CBlockTable& other) {
  // Freeing first would destroy this table's own records.
  if (&other == this) return;
  FreeItems();
  m_items = std::move(other.m_items);
}
