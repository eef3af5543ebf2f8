// The member tables that the compiler knows: class names and ids, implicit owners, record order,
// and the lookup tables built from them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/members/member_tables.h"
#include "engine/tests/compiler_test_support.h"
#include "engine/compiler/token_numbers.h"

namespace {

// Record 0 names the class itself, so counting starts at the second record and ends at the one
// with a null name. An owner that no record uses gets no key, which lets the tests compare whole
// maps.
std::map<std::int32_t, int> OwnerCounts(const MemberRecord* table) {
  std::map<std::int32_t, int> counts;
  for (const MemberRecord* r = table + 1; r->name != nullptr; ++r) ++counts[r->implicitOwner];
  return counts;
}

TEST(CompilerMemberTablesTest, BuiltinClassNamesInClassIdOrder) {
  CRefStringArray names;
  ListBuiltinClassNames(names);
  // Stops the test on a wrong count, as the indexes below reach 59. Class ids start at 1 and the
  // list at 0: names[57], Window, is class 58.
  ASSERT_EQ(names.GetCount(), 60);
  EXPECT_STREQ(names[0].CStr(), "Sprite");
  EXPECT_STREQ(names[1].CStr(), "Math");
  EXPECT_STREQ(names[7].CStr(), "String");
  EXPECT_STREQ(names[38].CStr(), "System");
  EXPECT_STREQ(names[55].CStr(), "Program");
  EXPECT_STREQ(names[57].CStr(), "Window");
  EXPECT_STREQ(names[58].CStr(), "Editor");
  EXPECT_STREQ(names[59].CStr(), "Bank");
  for (std::int32_t id = 1; id <= 60; ++id) {
    EXPECT_EQ(BuiltinMemberTable(id)[0].number, id);
    EXPECT_STREQ(BuiltinMemberTable(id)[0].name, names[id - 1].CStr());
  }
  // Id 0 is the keyword table in a registry, yet this function answers null for it, as it does for
  // 61, one past the last class.
  EXPECT_EQ(BuiltinMemberTable(0), nullptr);
  EXPECT_EQ(BuiltinMemberTable(61), nullptr);
}

TEST(CompilerMemberTablesTest, MemberCountsAndImplicitOwners) {
  struct Expect {
    std::int32_t classId;
    int members;
    std::map<std::int32_t, int> owners;
  };
  // The owner counts add up to the member count: for Window 44 + 7 + 153 = 204.
  const Expect expects[] = {
      {kClassMath, 24, {{2, 24}}},
      {kClassProgram, 60, {{56, 60}}},
      {kClassDisplay, 27, {{57, 27}}},
      {kClassEditor, 26, {{59, 26}}},
      {kClassKeyboard, 57, {{0, 56}, {4, 1}}},
      {kClassSystem, 81, {{0, 80}, {39, 1}}},
      {kClassSurface, 85, {{0, 78}, {9, 7}}},
      {kClassWindow, 204, {{0, 44}, {9, 7}, {81, 153}}},
  };
  for (const Expect& e : expects) {
    const MemberRecord* table = BuiltinMemberTable(e.classId);
    EXPECT_EQ(CountMembers(table), e.members) << table[0].name;
    EXPECT_EQ(OwnerCounts(table), e.owners) << table[0].name;
    std::set<std::int32_t> ids;
    for (const MemberRecord* r = table + 1; r->name != nullptr; ++r) {
      // The set is made anew for each class, so only a number repeated within one class fails. A
      // lookup by number answers the first record added, so a second one with that number could
      // not be reached.
      EXPECT_TRUE(ids.insert(r->number).second) << table[0].name << " id " << r->number;
      EXPECT_EQ(r->flags, 0u);
    }
  }
}

TEST(CompilerMemberTablesTest, ProgramRecordOrderIsPartOfTheInterface) {
  std::vector<std::int32_t> order;
  for (const MemberRecord* r = kProgramMembers + 1; r->name != nullptr; ++r) order.push_back(r->number);
  std::vector<std::int32_t> expected;
  // Number 54 stands fifteenth, between 14 and 15: 14 + 1 + 39 + 6 records make up the 60 of this
  // class.
  for (int id = 1; id <= 14; ++id) expected.push_back(id);
  expected.push_back(54);
  for (int id = 15; id <= 53; ++id) expected.push_back(id);
  for (int id = 55; id <= 60; ++id) expected.push_back(id);
  EXPECT_EQ(order, expected);
}

TEST(CompilerMemberTablesTest, WindowNumbersAndOwnersByBlock) {
  for (const MemberRecord* r = kWindowMembers + 1; r->name != nullptr; ++r) {
    const std::int32_t id = r->number;
    // The rules pick 16 event ids and 7 drawing ids. No id falls under two rules, so the order of
    // the two ifs below does not decide anything.
    const bool event = (id >= 106 && id <= 116) || id == 129 || (id >= 132 && id <= 134) || id == 145;
    const bool drawMode = (id >= 148 && id <= 153) || id == 167;
    std::int32_t owner = kOwnerCurWindow;
    if (drawMode) owner = kOwnerSurface;
    if (event || id >= 178) owner = kOwnerNone;
    EXPECT_EQ(r->implicitOwner, owner) << r->name << " " << id;
    // The first 65 are the Surface's own numbering.
    if (id <= 65) {
      // Indexing by id works because the class record takes place 0, so member 1 stands at index
      // 1.
      EXPECT_STREQ(r->name, kSurfaceMembers[id].name);
    }
  }
}

TEST(CompilerMemberTablesTest, KeywordTableHoldsEverySpelling) {
  std::map<std::string, std::int32_t> spellings;
  int colons = 0;
  for (const MemberRecord* r = kKeywordMembers + 1; r->name != nullptr; ++r) {
    // A spelling that occurs twice keeps only its last number in the map, so the two ":" records
    // are counted apart.
    spellings[r->name] = r->number;
    if (std::string(r->name) == ":") ++colons;
  }
  EXPECT_EQ(colons, 2);
  // A missing spelling is added by operator[] with number 0, which fails the comparison and lies
  // outside the range searched below.
  EXPECT_EQ(spellings["Function"], 75);
  EXPECT_EQ(spellings["in"], 80);
  EXPECT_EQ(spellings["|="], 112);
  EXPECT_EQ(spellings["||"], 119);
  EXPECT_EQ(spellings["|"], 135);
  EXPECT_EQ(spellings["//"], 156);
  for (std::int32_t t = 106; t <= 139; ++t) {
    bool found = false;
    for (const auto& [text, number] : spellings) found = found || number == t;
    EXPECT_TRUE(found) << t;
  }
  EXPECT_STREQ(kKeywordMembers[0].name, "Interpretor");
  EXPECT_EQ(kKeywordMembers[0].number, 0);
}

TEST(CompilerMemberTablesTest, LookupTablesOfTheEnabledClasses) {
  TestRegistry registry(std::vector<std::string>{"Window", "Math", "Bank"});
  EXPECT_EQ(registry.GetClassCount(), 61);
  EXPECT_STREQ(registry.GetClassName(0), "Interpretor");
  EXPECT_STREQ(registry.GetClassName(58), "Window");
  // Ids do not close up when classes are left out: Window stays 58, and class 9, not enabled here,
  // has neither name nor table.
  EXPECT_EQ(registry.GetClassName(9), nullptr);
  EXPECT_EQ(registry.GetLookupTable(9), nullptr);
  EXPECT_EQ(registry.GetMemberTable(2), kMathMembers);

  const MemberLookupTable* keywords = registry.GetLookupTable(0);
  EXPECT_EQ(keywords->FindByName("WHILE")->number, kTokWhile);
  EXPECT_EQ(keywords->FindByName("<<=")->number, kTokShiftLeftAssign);
  // The keyword lookup also knows the enabled classes by name and answers their class id.
  EXPECT_EQ(keywords->FindByName("bank")->number, kClassBank);
  EXPECT_EQ(keywords->FindByName("Surface"), nullptr);

  // Lookup by name answers the first record: SetFont and GetFont of the Surface block.
  const MemberLookupTable* window = registry.GetLookupTable(58);
  EXPECT_EQ(FindMemberByName(window, "setfont")->number, 16);
  EXPECT_EQ(FindMemberByName(window, "GETFONT")->number, 61);
  EXPECT_STREQ(window->FindByNumber(89)->name, "SetFont");
  EXPECT_EQ(window->FindByNumber(147), nullptr);
  EXPECT_EQ(FindMemberByName(window, "NoSuchMember"), nullptr);
  EXPECT_EQ(FindMemberByName(nullptr, "Write"), nullptr);
}

}  // namespace
