// The member lookup table on its own: first-added answers through every widening of its buckets,
// names matched ignoring case, numbers that share a bucket, and a failed allocation.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/compiler/member_lookup_table.h"
#include "engine/foundation/memory.h"

namespace {

// count records numbered 1000 + i, named "m<i>"; every seventh one repeats the name of the one
// before it in upper case under another number, so a lookup by name must answer the earlier one.
struct Records {
  std::deque<std::string> names;
  std::vector<MemberRecord> table;
  explicit Records(int count) {
    table.push_back({99, "Class", 0, 0});
    for (int i = 0; i < count; ++i) {
      if (i % 7 == 6) {
        names.push_back("M" + std::to_string(i - 1));
      } else {
        names.push_back("m" + std::to_string(i));
      }
      table.push_back({1000 + i, names.back().c_str(), 0, 0});
    }
    table.push_back({0, nullptr, 0, 0});
  }
};

TEST(MemberLookupTable, AnswersTheFirstRecordAddedAtEverySize) {
  for (int count : {1, 15, 16, 17, 255, 256, 257, 1000}) {
    SCOPED_TRACE(count);
    Records records(count);
    MemberLookupTable byTable, oneByOne;
    ASSERT_TRUE(byTable.AddMembers(records.table.data()));
    for (int i = 1; i <= count; ++i) ASSERT_TRUE(oneByOne.Add(&records.table[i]));
    for (const MemberLookupTable* t : {&byTable, &oneByOne}) {
      for (int i = 0; i < count; ++i) {
        const MemberRecord* own = &records.table[1 + i];
        EXPECT_EQ(t->FindByNumber(1000 + i), own);
        const MemberRecord* first = i % 7 == 6 ? own - 1 : own;
        EXPECT_EQ(t->FindByName(own->name), first) << own->name;
        std::string upper = own->name;
        upper[0] = 'M';
        EXPECT_EQ(t->FindByName(upper.c_str()), first);
      }
      EXPECT_EQ(t->FindByNumber(99), nullptr);  // the class record is not a member
      EXPECT_EQ(t->FindByNumber(1000 + count), nullptr);
      EXPECT_EQ(t->FindByName("Class"), nullptr);
      EXPECT_EQ(t->FindByName("m"), nullptr);
    }
  }
}

TEST(MemberLookupTable, NumbersAndNamesSharingABucketStayApart) {
  // 0x100 apart: one number bucket at every size. "ab" and "ba" have one name sum.
  const MemberRecord table[] = {{0, "Class", 0, 0}, {5, "ab", 0, 0}, {0x105, "ba", 0, 0}, {-251, "AB", 0, 0},
                                {0, nullptr, 0, 0}};
  MemberLookupTable t;
  ASSERT_TRUE(t.AddMembers(table));
  EXPECT_EQ(t.FindByNumber(5), &table[1]);
  EXPECT_EQ(t.FindByNumber(0x105), &table[2]);
  EXPECT_EQ(t.FindByNumber(-251), &table[3]);
  EXPECT_EQ(t.FindByNumber(0x205), nullptr);
  EXPECT_EQ(t.FindByName("BA"), &table[2]);
  EXPECT_EQ(t.FindByName("Ab"), &table[1]);
  EXPECT_EQ(FindMemberByName(&t, "ba"), &table[2]);
}

TEST(MemberLookupTable, AnEmptyTableAnswersNothingAndAFailedAddLeavesTheTableAsItWas) {
  MemberLookupTable empty;
  EXPECT_EQ(empty.FindByName("x"), nullptr);
  EXPECT_EQ(empty.FindByNumber(0), nullptr);

  Records records(40);
  MemberLookupTable t;
  for (int i = 1; i <= 16; ++i) ASSERT_TRUE(t.Add(&records.table[i]));
  {
    AllocationFailureScope failing(0);
    EXPECT_FALSE(t.Add(&records.table[17]));  // needs more room
    EXPECT_FALSE(t.AddMembers(records.table.data()));
  }
  EXPECT_EQ(t.FindByNumber(1016), nullptr);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(t.FindByNumber(999 + i), &records.table[i]);
  ASSERT_TRUE(t.Add(&records.table[17]));
  EXPECT_EQ(t.FindByNumber(1016), &records.table[17]);
}

}  // namespace
