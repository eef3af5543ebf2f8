// MemberLookupTable: member records of one class, found by member number or by name (letter case
// ignored). The records stay in insertion order in one array, and each number bucket (number &
// mask) and name bucket (name sum & mask) chains its records in that order, so a lookup answers
// the first record of that number or name that was added. The buckets grow with the table, up to
// 256 of each kind, and a class's table takes two blocks whatever its size.
#pragma once

#include <cstdint>

#include "engine/compiler/member_record.h"

class MemberLookupTable {
 public:
  MemberLookupTable() = default;
  MemberLookupTable(const MemberLookupTable&) = delete;
  MemberLookupTable& operator=(const MemberLookupTable&) = delete;
  ~MemberLookupTable();

  // Adds a record to its number bucket and its name bucket. Answers 1, or 0 when memory runs out
  // (the table is left as it was).
  int Add(const MemberRecord* record);
  // Adds every record of a table after its first one (the class record). Answers 1 or 0.
  int AddMembers(const MemberRecord* table);

  // The first record whose name equals name ignoring case, or null. The second form takes the
  // name sum of the name already computed.
  const MemberRecord* FindByName(const char* name) const;
  const MemberRecord* FindByName(const char* name, std::uint8_t nameSum) const;
  // The first record with that number, or null.
  const MemberRecord* FindByNumber(std::int32_t number) const;

 private:
  struct Entry {
    const MemberRecord* record;
    std::int32_t nextByNumber;  // index of the next entry of the same bucket; -1 after the last
    std::int32_t nextByName;
  };
  // Room for count entries, the buckets rebuilt wider when count outgrows them.
  int Reserve(std::int32_t count);
  // Chains entry index at the tail of its two buckets.
  void Link(std::int32_t index);

  Entry* m_entries = nullptr;
  std::int32_t m_count = 0;
  std::int32_t m_capacity = 0;
  // Per bucket: head and tail of the number chains, then head and tail of the name chains.
  std::int32_t* m_buckets = nullptr;
  std::uint32_t m_mask = 0;  // bucket count - 1; no buckets while the table is empty
};

// The first record of the table whose name equals name ignoring case, or null (also for a null
// table). The executor resolves member names with it on first use.
const MemberRecord* FindMemberByName(const MemberLookupTable* table, const char* name);
