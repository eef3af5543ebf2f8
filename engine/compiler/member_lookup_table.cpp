#include "engine/compiler/member_lookup_table.h"

#include "engine/compiler/name_hash.h"

int MemberLookupTable::Add(const MemberRecord* record) {
  void* item = const_cast<MemberRecord*>(record);  // the lists hold untyped pointers; never written
  if (m_buckets[record->number & 0xFF].AddTail(item) == 0) return 0;
  if (m_buckets[256 + NameSum(record->name)].AddTail(item) == 0) return 0;
  return 1;
}

int MemberLookupTable::AddMembers(const MemberRecord* table) {
  for (const MemberRecord* r = table + 1; r->name != nullptr; ++r) {
    if (!Add(r)) return 0;
  }
  return 1;
}

const MemberRecord* MemberLookupTable::FindByName(const char* name) const {
  return FindByName(name, NameSum(name));
}

const MemberRecord* MemberLookupTable::FindByName(const char* name, std::uint8_t nameSum) const {
  const CHandleList& bucket = m_buckets[256 + nameSum];
  for (std::int32_t id = bucket.UsedHead(); id != 0;) {
    const auto* record = static_cast<const MemberRecord*>(bucket.Next(id));
    if (NamesEqualNoCase(record->name, name)) return record;
  }
  return nullptr;
}

const MemberRecord* MemberLookupTable::FindByNumber(std::int32_t number) const {
  const CHandleList& bucket = m_buckets[number & 0xFF];
  for (std::int32_t id = bucket.UsedHead(); id != 0;) {
    const auto* record = static_cast<const MemberRecord*>(bucket.Next(id));
    if (record->number == number) return record;
  }
  return nullptr;
}

const MemberRecord* FindMemberByName(const MemberLookupTable* table, const char* name) {
  return table != nullptr ? table->FindByName(name) : nullptr;
}
