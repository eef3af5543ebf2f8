/*
 * Finds member records by number or by name through two sets of bucket chains laid over one array
 * of entries. Adding a record first reserves room, then links the new entry at the tail of both
 * its chains, and a lookup walks one chain from its head. Chains hold array indices instead of
 * pointers, so the array may move when it grows. The table keeps pointers to the records, which
 * must outlive it.
 */
#include "engine/compiler/member_lookup_table.h"

#include "engine/compiler/name_hash.h"
#include "engine/foundation/memory.h"

namespace {

// At most this many buckets of each kind: the name sum has 8 bits.
constexpr std::uint32_t kMostBuckets = 256;

}  // namespace

MemberLookupTable::~MemberLookupTable() {
  FreeMemory(&m_entries);
  FreeMemory(&m_buckets);
}

int MemberLookupTable::Reserve(std::int32_t count) {
  if (count > m_capacity) {
    std::int32_t capacity = m_capacity == 0 ? 16 : m_capacity;
    while (capacity < count) capacity *= 2;
    if (!ReallocMemory(sizeof(Entry) * static_cast<std::size_t>(capacity), &m_entries)) return 0;
    m_capacity = capacity;
  }
  std::uint32_t buckets = m_mask + 1;
  // Before the first allocation m_mask is 0 and would suggest one bucket, so the null pointer is
  // what tells that there are none.
  if (m_buckets != nullptr && (buckets >= kMostBuckets || static_cast<std::uint32_t>(count) <= buckets)) return 1;
  buckets = m_buckets == nullptr ? 16 : buckets;
  while (buckets < kMostBuckets && buckets < static_cast<std::uint32_t>(count)) buckets *= 2;
  std::int32_t* wider = nullptr;
  // Four integers per bucket: head and tail for numbers, then for names. With 16 buckets the name
  // pairs start at index 32.
  if (!AllocMemory(sizeof(std::int32_t) * 4 * buckets, &wider)) return 0;
  FreeMemory(&m_buckets);
  m_buckets = wider;
  m_mask = buckets - 1;
  for (std::uint32_t i = 0; i < 4 * buckets; ++i) m_buckets[i] = -1;
  // Relinking in array order keeps the earliest record first in each chain.
  for (std::int32_t i = 0; i < m_count; ++i) Link(i);
  return 1;
}

void MemberLookupTable::Link(std::int32_t index) {
  Entry& e = m_entries[index];
  // A rebuild links old entries again, so their links from the narrower buckets must be cleared.
  e.nextByNumber = e.nextByName = -1;
  const std::uint32_t buckets = m_mask + 1;
  // The tail in number[1] lets an entry be appended without walking the chain.
  std::int32_t* number = m_buckets + 2 * (static_cast<std::uint32_t>(e.record->number) & m_mask);
  if (number[1] < 0) {
    number[0] = index;
  } else {
    m_entries[number[1]].nextByNumber = index;
  }
  number[1] = index;
  std::int32_t* name = m_buckets + 2 * buckets + 2 * (NameSum(e.record->name) & m_mask);
  if (name[1] < 0) {
    name[0] = index;
  } else {
    m_entries[name[1]].nextByName = index;
  }
  name[1] = index;
}

int MemberLookupTable::Add(const MemberRecord* record) {
  if (!Reserve(m_count + 1)) return 0;
  m_entries[m_count].record = record;
  Link(m_count);
  // Counted last, because Reserve relinks the counted entries and this one had no record yet.
  ++m_count;
  return 1;
}

int MemberLookupTable::AddMembers(const MemberRecord* table) {
  std::int32_t count = 0;
  while (table[1 + count].name != nullptr) ++count;
  // Reserving for the whole batch makes a memory failure show before the first record is added,
  // not halfway through.
  if (!Reserve(m_count + count)) return 0;
  for (const MemberRecord* r = table + 1; r->name != nullptr; ++r) {
    if (!Add(r)) return 0;
  }
  return 1;
}

const MemberRecord* MemberLookupTable::FindByName(const char* name) const {
  return FindByName(name, NameSum(name));
}

const MemberRecord* MemberLookupTable::FindByName(const char* name, std::uint8_t nameSum) const {
  if (m_buckets == nullptr) return nullptr;
  // The sum must be the NameSum of this name, or the walk takes the wrong chain.
  for (std::int32_t i = m_buckets[2 * (m_mask + 1) + 2 * (nameSum & m_mask)]; i >= 0; i = m_entries[i].nextByName) {
    if (NamesEqualNoCase(m_entries[i].record->name, name)) return m_entries[i].record;
  }
  return nullptr;
}

const MemberRecord* MemberLookupTable::FindByNumber(std::int32_t number) const {
  if (m_buckets == nullptr) return nullptr;
  for (std::int32_t i = m_buckets[2 * (static_cast<std::uint32_t>(number) & m_mask)]; i >= 0; i = m_entries[i].nextByNumber) {
    // Numbers share buckets: with 16 of them, 3 and 19 both land in bucket 3.
    if (m_entries[i].record->number == number) return m_entries[i].record;
  }
  return nullptr;
}

const MemberRecord* FindMemberByName(const MemberLookupTable* table, const char* name) {
  return table != nullptr ? table->FindByName(name) : nullptr;
}
