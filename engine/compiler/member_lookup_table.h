// MemberLookupTable: member records of one class hashed into 512 buckets, 256 by member number
// (number & 0xFF) and 256 by name (256 + name sum). Each bucket keeps its records in insertion
// order, so a lookup by name answers the first record of that name that was added.
#pragma once

#include <cstdint>

#include "engine/foundation/handle_list.h"
#include "engine/compiler/limits.h"
#include "engine/compiler/member_record.h"

class MemberLookupTable {
 public:
  MemberLookupTable() = default;
  MemberLookupTable(const MemberLookupTable&) = delete;
  MemberLookupTable& operator=(const MemberLookupTable&) = delete;

  // Adds a record to its number bucket and its name bucket. Answers 1, or 0 when memory runs out.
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
  CHandleList m_buckets[kLookupBucketCount];
};

// The first record of the table whose name equals name ignoring case, or null (also for a null
// table). The executor resolves member names with it on first use.
const MemberRecord* FindMemberByName(const MemberLookupTable* table, const char* name);
