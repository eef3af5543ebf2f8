/*
 * Builds the tables through which names in a script are resolved to member records, limited to the
 * builtin classes that the caller lists by name. BuildTables clears the old state, then fills one
 * lookup table per enabled class, a keyword table that also holds the class names, and a table of
 * members usable without an owner. The accessors read these by class id and give null for an id
 * out of range or a class not enabled.
 */
#include "engine/class_registry.h"

#include <cstring>
#include <new>

#include "engine/compile_error.h"
#include "engine/members/member_tables.h"

CClassRegistry::CClassRegistry(std::int32_t flag) : m_flag(flag) {}

CClassRegistry::~CClassRegistry() { FreeTables(); }

// Lookup tables are owned and freed here; member tables and names are borrowed pointers, so they
// are just cleared.
void CClassRegistry::FreeTables() {
  for (auto& table : m_lookupTables) table.reset();
  for (auto& table : m_memberTables) table = nullptr;
  for (auto& name : m_classNames) name = nullptr;
  m_implicitMembers.reset();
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

// Returns 1 on success and 0 when an allocation or an insertion fails. The keyword and implicit
// tables stay local until the end, so after a failure both are absent and the class count is zero.
int CClassRegistry::BuildTables(const CRefStringArray& classNames) {
  FreeTables();
  auto keywords = std::unique_ptr<MemberLookupTable>(new (std::nothrow) MemberLookupTable());
  auto implicit = std::unique_ptr<MemberLookupTable>(new (std::nothrow) MemberLookupTable());
  if (!keywords || !implicit || !keywords->AddMembers(kKeywordMembers)) return 0;
  m_memberTables[kClassInterpretor] = kKeywordMembers;
  m_classNames[kClassInterpretor] = kKeywordMembers[0].name;

  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) {
    const MemberRecord* table = BuiltinMemberTable(id);
    bool enabled = false;
    for (std::int32_t i = 0; i < classNames.GetCount() && !enabled; ++i) {
      enabled = std::strcmp(classNames[i].CStr(), table[0].name) == 0;
    }
    if (!enabled) continue;
    auto lookup = std::unique_ptr<MemberLookupTable>(new (std::nothrow) MemberLookupTable());
    // Record 0 of a table is the class itself, and its name goes among the keywords; the members
    // start at record 1.
    if (!lookup || !keywords->Add(&table[0]) || !lookup->AddMembers(table)) return 0;
    // A bare name means the member of the first class (by id) whose first record of that name
    // carries an implicit owner; classes whose record has none let the search go on.
    for (const MemberRecord* r = table + 1; r->name != nullptr; ++r) {
      // Ascending ids decide the winner: if classes 3 and 7 both offer the same implicit name, 3
      // adds it first and 7 then finds it taken.
      if (r->implicitOwner != kOwnerNone && lookup->FindByName(r->name) == r && implicit->FindByName(r->name) == nullptr) {
        if (!implicit->Add(r)) return 0;
      }
    }
    m_lookupTables[id] = std::move(lookup);
    m_memberTables[id] = table;
    m_classNames[id] = table[0].name;
  }
  m_lookupTables[kClassInterpretor] = std::move(keywords);
  m_implicitMembers = std::move(implicit);
  // Counts every builtin class plus the keyword entry, whether enabled or not.
  m_classCount = kBuiltinClassCount + 1;
  return 1;
}

// Lists the names in id order, replacing what the array held. If the array cannot grow, the names
// added so far remain.
void ListBuiltinClassNames(CRefStringArray& names) {
  names.RemoveAll();
  for (std::int32_t id = 1; id <= kBuiltinClassCount; ++id) {
    std::int32_t count = names.GetCount();
    if (names.SetSize(count + 1) < 0) return;
    names[count] = BuiltinMemberTable(id)[0].name;
  }
}
