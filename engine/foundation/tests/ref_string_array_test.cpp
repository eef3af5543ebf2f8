/*
 * Checks how an array of CRefString objects grows, shrinks and refuses. SetSize drives every test:
 * it answers the new count, or -1 when it refuses, and the capacity follows in steps of 16.
 * GetData gives access to the pointers behind the elements, which one test reorders by hand.
 */
#include "engine/foundation/ref_string_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/memory.h"

namespace {

TEST(RefStringArray, GrowsAndShrinksInStepsOf16) {
  CRefStringArray a;
  EXPECT_EQ(a.SetSize(3), 3);
  EXPECT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a.GetCapacity(), 16);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(a[i].IsEmpty());
  a[0].AssignText("zero");
  a[2].AssignText("two");

  // 17 elements no longer fit in 16, so the capacity goes to 32, and the strings already there
  // must survive the move.
  EXPECT_EQ(a.SetSize(17), 17);
  EXPECT_EQ(a.GetCapacity(), 32);
  EXPECT_STREQ(a[0].CStr(), "zero");
  EXPECT_STREQ(a[2].CStr(), "two");
  EXPECT_TRUE(a[16].IsEmpty());

  EXPECT_EQ(a.SetSize(2), 2);
  EXPECT_EQ(a.GetCapacity(), 16);
  EXPECT_STREQ(a[0].CStr(), "zero");

  EXPECT_EQ(a.SetSize(0), 0);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.SetSize(1), 1);
  EXPECT_NE(a.GetData(), nullptr);
  // A negative size is refused and the count stays as it was.
  EXPECT_EQ(a.SetSize(-1), -1);
  EXPECT_EQ(a.GetCount(), 1);
}

TEST(RefStringArray, AppendingAndSortedInsertion) {
  CRefStringArray a;
  for (const char* name : {"delta", "alpha", "charlie", "bravo"}) {
    std::int32_t count = a.GetCount();
    ASSERT_EQ(a.SetSize(count + 1), count + 1);
    // Sorted insertion the way the directory scanner does it: move the pointers above up by one.
    std::int32_t at = 0;
    while (at < count && std::strcmp(a[at].CStr(), name) < 0) ++at;
    // Fetched after SetSize, because growing can replace the pointer block; the first round goes
    // from null to a new one.
    CRefString** items = a.GetData();
    CRefString* fresh = items[count];
    // The ranges overlap, hence memmove. It overwrites the last slot, whose pointer is already
    // held in fresh. For bravo, going into alpha, charlie, delta, at is 1 and two pointers move.
    std::memmove(items + at + 1, items + at, sizeof(CRefString*) * static_cast<std::size_t>(count - at));
    items[at] = fresh;
    a[at].AssignText(name);
  }
  std::string joined;
  for (std::int32_t i = 0; i < a.GetCount(); ++i) joined += std::string(a[i].CStr()) + " ";
  EXPECT_EQ(joined, "alpha bravo charlie delta ");
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(RefStringArray, AGrowthWithoutMemoryAnswersMinusOneAndKeepsTheStrings) {
  CRefStringArray a;
  ASSERT_EQ(a.SetSize(16), 16);
  a[0].AssignText("zero");
  a[15].AssignText("last");
  {
    // Growth fails only while this object lives, so the enclosing block must end before
    // SetSize(17) can succeed below.
    AllocationFailureScope limit(0);
    EXPECT_EQ(a.SetSize(17), -1);
    EXPECT_EQ(a.GetCount(), 16);
    EXPECT_EQ(a.GetCapacity(), 16);
    // Shrinking needs no memory: a block that cannot shrink is kept as it is.
    EXPECT_EQ(a.SetSize(2), 2);
    EXPECT_EQ(a.GetCapacity(), 16);
  }
  EXPECT_STREQ(a[0].CStr(), "zero");
  EXPECT_EQ(a.SetSize(17), 17);
  EXPECT_TRUE(a[16].IsEmpty());
}

}  // namespace
