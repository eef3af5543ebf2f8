/*
 * Keeps names in an open-addressing hash table with linear probing, compared through a
 * case-folding table. Both adders go through Insert, which grows the table if needed and claims a
 * slot, while Find follows the same probe path without adding. Entries hold the records' own name
 * pointers, so those strings must outlive their use here.
 */
#include "engine/compiler/word_index.h"

#include <cstring>
#include <new>

#include "engine/compiler/name_hash.h"

void CWordIndex::Clear() {
  m_slots.clear();
  m_count = 0;
}

CWordIndex::Entry* CWordIndex::Slot(const char* name, std::int32_t length, std::uint32_t hash) {
  const NameFoldTable& t = NameFold();
  const std::uint32_t mask = static_cast<std::uint32_t>(m_slots.size()) - 1;
  // A free slot always ends the probe because at most half are filled; with 1024 slots, hash 1025
  // starts at 1, and slot 1023 wraps to 0.
  for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
    Entry& entry = m_slots[i];
    if (entry.name == nullptr) return &entry;
    if (entry.hash != hash || entry.length != length) continue;
    const unsigned char* a = reinterpret_cast<const unsigned char*>(entry.name);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(name);
    std::int32_t k = 0;
    while (k < length && t.fold[a[k]] == t.fold[b[k]]) ++k;
    if (k == length) return &entry;
  }
}

const CWordIndex::Entry* CWordIndex::Find(const char* name, std::int32_t length) const {
  // With no slots the mask would wrap to all ones and Slot would index an empty vector.
  if (m_slots.empty()) return nullptr;
  const Entry* entry = const_cast<CWordIndex*>(this)->Slot(name, length, FoldedNameHash(name, length));
  return entry->name != nullptr ? entry : nullptr;
}

CWordIndex::Entry* CWordIndex::Insert(const char* name) {
  try {
    // The 513th name doubles 1024 slots to 2048, which invalidates earlier Entry pointers.
    if ((m_count + 1) * 2 > m_slots.size()) {
      std::vector<Entry> old = std::move(m_slots);
      m_slots.assign(old.empty() ? 1024 : old.size() * 2, Entry{});
      for (const Entry& e : old) {
        if (e.name != nullptr) *Slot(e.name, e.length, e.hash) = e;
      }
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::int32_t length = static_cast<std::int32_t>(std::strlen(name));
  const std::uint32_t hash = FoldedNameHash(name, length);
  Entry* entry = Slot(name, length, hash);
  if (entry->name == nullptr) {
    entry->name = name;
    entry->length = length;
    entry->hash = hash;
    ++m_count;
  }
  return entry;
}

int CWordIndex::AddKeyword(const MemberRecord* record) {
  Entry* entry = Insert(record->name);
  if (entry == nullptr) return 0;
  if (entry->keyword == nullptr) entry->keyword = record;
  return 1;
}

int CWordIndex::AddImplicit(const MemberRecord* record) {
  Entry* entry = Insert(record->name);
  if (entry == nullptr) return 0;
  // A keyword added later can share the entry; TokenizeWord tests keyword first.
  if (entry->keyword == nullptr && entry->implicit == nullptr) entry->implicit = record;
  return 1;
}
