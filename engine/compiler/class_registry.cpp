/*
 * Builds the name lookups for the script classes a program asks for. A build clears the old
 * tables, enters the keywords, sets up a lookup for every requested built-in class and then fills
 * one shared word table with class names and bare member names. Class ids index the arrays, with
 * slot 0 for the keywords. The getters answer null both for an id out of range and for a class
 * that was not requested.
 */
#include "engine/compiler/class_registry.h"

#include <cstring>
#include <new>

#include "engine/foundation/script_errors.h"
#include "engine/members/member_tables.h"

CClassRegistry::CClassRegistry(std::int32_t flag) : m_flag(flag) {}

CClassRegistry::~CClassRegistry() { FreeTables(); }

// Only the lookup tables are owned; the member tables and names point into the built-in records
// and are just forgotten.
void CClassRegistry::FreeTables() {
  for (auto& table : m_lookupTables) table.reset();
  for (auto& table : m_memberTables) table = nullptr;
  for (auto& name : m_classNames) name = nullptr;
  m_words.Clear();
  m_classCount = 0;
}

const MemberLookupTable* CClassRegistry::GetLookupTable(std::int32_t classId) const {
  return classId >= 0 && classId < kClassTableCount ? m_lookupTables[classId].get() : nullptr;
}

const MemberRecord* CClassRegistry::GetMemberTable(std::int32_t classId) const {
  return classId >= 0 && classId < kClassTableCount ? m_memberTables[classId] : nullptr;
}

const char* CClassRegistry::GetClassName(std::int32_t classId) const {
  return classId >= 0 && classId < kClassTableCount ? m_classNames[classId] : nullptr;
}

// Answers 1, or 0 on failure; tables entered by then stay, while the class count is 0.
int CClassRegistry::BuildTables(const CRefStringArray& classNames) {
  FreeTables();
  auto keywords = std::unique_ptr<MemberLookupTable>(new (std::nothrow) MemberLookupTable());
  if (!keywords || !keywords->AddMembers(kKeywordMembers)) return 0;
  for (const MemberRecord* r = kKeywordMembers + 1; r->name != nullptr; ++r) {
    if (!m_words.AddKeyword(r)) return 0;
  }
  m_memberTables[kClassInterpretor] = kKeywordMembers;
  m_classNames[kClassInterpretor] = kKeywordMembers[0].name;

  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) {
    const MemberRecord* table = BuiltinMemberTable(id);
    bool enabled = false;
    for (std::int32_t i = 0; i < classNames.GetCount() && !enabled; ++i) {
      // The match is case-sensitive, and a requested name that matches no class is ignored.
      enabled = std::strcmp(classNames[i].CStr(), table[0].name) == 0;
    }
    if (!enabled) continue;
    auto lookup = std::unique_ptr<MemberLookupTable>(new (std::nothrow) MemberLookupTable());
    if (!lookup || !keywords->Add(&table[0]) || !lookup->AddMembers(table)) return 0;
    m_lookupTables[id] = std::move(lookup);
    m_memberTables[id] = table;
    m_classNames[id] = table[0].name;
  }
  // Class names are spellings too; a bare member name means the member of the first class (by
  // id) whose first record of that name carries an implicit owner, and classes whose record has
  // none let the search go on.
  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) {
    if (m_memberTables[id] != nullptr && !m_words.AddKeyword(&m_memberTables[id][0])) return 0;
  }
  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) {
    const MemberRecord* table = m_memberTables[id];
    if (table == nullptr) continue;
    const MemberLookupTable* lookup = m_lookupTables[id].get();
    for (const MemberRecord* r = table + 1; r->name != nullptr; ++r) {
      if (r->implicitOwner != kOwnerNone && lookup->FindByName(r->name) == r && !m_words.AddImplicit(r)) return 0;
    }
  }
  // The keyword table is handed over only now because the first class loop still adds class names
  // to it.
  m_lookupTables[kClassInterpretor] = std::move(keywords);
  // Counts the slots, not the enabled classes: it is 61 even when one class is requested.
  m_classCount = kBuiltinClassCount + 1;
  return 1;
}

void ListBuiltinClassNames(CRefStringArray& names) {
  names.RemoveAll();
  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) {
    std::int32_t count = names.GetCount();
    if (names.SetSize(count + 1) < 0) return;
    // Entry i holds the name of class id i + 1.
    names[count] = BuiltinMemberTable(id)[0].name;
  }
}
