/*
 * Checks allocation functions that take the address of a pointer and answer 1 or 0, storing the
 * result in that pointer. A failed allocation sets the pointer to null, while a failed
 * reallocation leaves it and its block as they were. Failures are provoked by an impossible size
 * and by a scope that limits how many allocations succeed.
 */
#include "engine/foundation/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// Huge requests must fail softly, also under the address sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Far beyond what a heap can supply, yet far enough from the top of the range that a small
// addition for bookkeeping would not wrap round to a small size.
constexpr std::size_t kImpossible = SIZE_MAX / 2;

TEST(Memory, AllocationsAnswerOneOrZero) {
  char* block = nullptr;
  EXPECT_EQ(AllocMemory(64, &block), 1);
  ASSERT_NE(block, nullptr);
  std::memset(block, 'x', 64);
  FreeMemory(&block);
  EXPECT_EQ(block, nullptr);
  FreeMemory(&block);  // a null slot: nothing

  // Not a usable address, just a value other than null, so that the null found afterwards proves
  // that the failed call wrote it.
  block = reinterpret_cast<char*>(1);
  EXPECT_EQ(AllocMemory(kImpossible, &block), 0);
  EXPECT_EQ(block, nullptr);
}

TEST(Memory, ZeroedBlocks) {
  unsigned char* block = nullptr;
  ASSERT_EQ(AllocZeroedMemory(4096, &block), 1);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
  FreeMemory(&block);
  unsigned char* global = nullptr;
  ASSERT_EQ(AllocGlobalMemory(1024, &global), 1);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(global[i], 0) << i;
  FreeGlobalMemory(&global);
  EXPECT_EQ(global, nullptr);
  EXPECT_EQ(AllocZeroedMemory(kImpossible, &block), 0);
  EXPECT_EQ(block, nullptr);
}

TEST(Memory, FailedReallocationKeepsTheOldBlock) {
  char* block = nullptr;
  ASSERT_EQ(ReallocMemory(8, &block), 1);  // a null slot allocates
  // Eight bytes include the terminating zero, which the string comparisons below rely on.
  std::memcpy(block, "abcdefg", 8);
  char* before = block;
  EXPECT_EQ(ReallocMemory(kImpossible, &block), 0);
  EXPECT_EQ(block, before);
  EXPECT_STREQ(block, "abcdefg");
  ASSERT_EQ(ReallocMemory(1 << 20, &block), 1);
  EXPECT_STREQ(block, "abcdefg");
  FreeMemory(&block);
}

}  // namespace

namespace {

TEST(Memory, AllocationsFailAfterTheGivenNumberUntilTheLimitIsLifted) {
  char* kept = nullptr;
  ASSERT_EQ(AllocMemory(16, &kept), 1);
  {
    // Two allocations succeed from here and the third is refused. The block in kept was allocated
    // earlier and does not count. Leaving the scope lifts the limit, so the same reallocation that
    // failed inside succeeds after it.
    AllocationFailureScope limit(2);
    char* a = nullptr;
    char* b = nullptr;
    EXPECT_EQ(AllocMemory(8, &a), 1);
    EXPECT_EQ(AllocZeroedMemory(8, &b), 1);
    // Every kind of allocation is refused from now on, also the retries.
    char* c = reinterpret_cast<char*>(1);
    EXPECT_EQ(AllocMemory(8, &c), 0);
    EXPECT_EQ(c, nullptr);
    c = reinterpret_cast<char*>(1);
    EXPECT_EQ(AllocZeroedMemory(8, &c), 0);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(AllocGlobalMemory(8, &c), 0);
    char* before = kept;
    EXPECT_EQ(ReallocMemory(64, &kept), 0);
    EXPECT_EQ(kept, before);
    // Freeing is not affected by the limit.
    FreeMemory(&a);
    FreeMemory(&b);
  }
  EXPECT_EQ(ReallocMemory(64, &kept), 1);
  FreeMemory(&kept);
}

}  // namespace
