/*
 * Checks a growable array of untyped pointers. Indices outside the size are harmless: reading
 * gives null, and setting or clearing does nothing. Slots gained by growing read as null, whether
 * the memory is new or was used before a shrink.
 */
#include "engine/foundation/pointer_array.h"

#include <gtest/gtest.h>

namespace {

int g_items[64];
// Gives distinct addresses to compare; i must stay below 64.
void* Item(int i) { return &g_items[i]; }

TEST(PointerArray, IndicesOutsideTheSize) {
  CPointerArray a;
  EXPECT_EQ(a.GetAt(0), nullptr);
  EXPECT_EQ(a.GetAt(-1), nullptr);
  // A negative index is refused with 0 and grows nothing, whereas index 20 below makes the size
  // 21.
  EXPECT_EQ(a.SetAtGrow(-1, Item(0)), 0);
  EXPECT_EQ(a.GetSize(), 0u);
  a.SetAt(0, Item(0));  // ignored: beyond the size
  a.ClearAt(5);
  EXPECT_EQ(a.GetSize(), 0u);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(PointerArray, GrowingLeavesNewSlotsNull) {
  CPointerArray a;
  EXPECT_EQ(a.SetAtGrow(20, Item(20)), 1);
  EXPECT_EQ(a.GetSize(), 21u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.GetAt(i), nullptr) << i;
  EXPECT_EQ(a.GetAt(20), Item(20));
  EXPECT_EQ(a.GetAt(-1), nullptr);
  EXPECT_EQ(a.GetAt(21), nullptr);
}

TEST(PointerArray, ShrinkAndRegrowClearsTheSlotsInBetween) {
  CPointerArray a;
  ASSERT_EQ(a.SetSize(10), 1);
  for (int i = 0; i < 10; ++i) a.SetAt(i, Item(i));
  void** block = a.GetData();
  // Shrinking keeps the block, so the old pointers 5 to 9 could reappear when the size returns to
  // 10; they must be cleared on the way.
  ASSERT_EQ(a.SetSize(5), 1);
  ASSERT_EQ(a.SetSize(10), 1);
  EXPECT_EQ(a.GetData(), block);  // both sizes lie in one step of 16
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.GetAt(i), Item(i));
  for (int i = 5; i < 10; ++i) EXPECT_EQ(a.GetAt(i), nullptr) << i;

  ASSERT_EQ(a.SetSize(40), 1);  // crosses steps: the kept pointers move with the block
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.GetAt(i), Item(i));
  for (int i = 5; i < 40; ++i) EXPECT_EQ(a.GetAt(i), nullptr) << i;
  a.ClearAt(2);
  EXPECT_EQ(a.GetAt(2), nullptr);

  // Size 0 gives up the block as well, unlike the shrink to 5.
  ASSERT_EQ(a.SetSize(0), 1);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetAt(0), nullptr);
}

}  // namespace
