// CWordIndex: the names that the tokenizer looks up for every word and punctuation run, in one
// hash table: the spellings of the keyword table (keywords, operators, punctuation, enabled class
// names) and the bare member names that stand for a member of an implicit object. It answers
// exactly what the keyword lookup table and the class-by-class member search would answer, in one
// probe.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/compiler/member_record.h"

class CWordIndex {
 public:
  struct Entry {
    const char* name = nullptr;
    std::int32_t length = 0;
    std::uint32_t hash = 0;
    const MemberRecord* keyword = nullptr;   // the keyword-table record of the spelling, or null
    const MemberRecord* implicit = nullptr;  // the member a bare use of the name means, or null
  };

  // Empties the index.
  void Clear();
  // Adds a keyword-table record unless its spelling is in already. Answers 1, or 0 when memory
  // runs out.
  int AddKeyword(const MemberRecord* record);
  // Adds the member that a bare name means unless the name is in already (keywords and earlier
  // classes come first). Answers 1 or 0.
  int AddImplicit(const MemberRecord* record);

  // The entry of the length bytes of name (compared ignoring case), or null.
  const Entry* Find(const char* name, std::int32_t length) const;

 private:
  Entry* Slot(const char* name, std::int32_t length, std::uint32_t hash);
  Entry* Insert(const char* name);

  std::vector<Entry> m_slots;  // a power of two in size, at most half full
  std::uint32_t m_count = 0;
};
