/*
 * Checks that a critical section admits its owner again and shuts out other threads until every
 * entry has been left, using one lock that is initialised before the tests run.
 */
#include <gtest/gtest.h>

#include "platform/base/critical_section.h"
#include "platform/base/tests/test_threads.h"

namespace win {
namespace {

// Initialised by a static initialiser, as a process-wide lock is.
CRITICAL_SECTION g_section;
const bool g_initialised = [] {
  InitializeCriticalSection(&g_section);
  return true;
}();

TEST(CriticalSection, RecursiveForTheOwnerExclusiveForOthers) {
  ASSERT_TRUE(g_initialised);
  EnterCriticalSection(&g_section);
  EXPECT_TRUE(TryEnterCriticalSection(&g_section));
  // The try must come from a second thread: the owner's own try would succeed as a nested entry.
  platform::testing::TestThread other([] { return unsigned(TryEnterCriticalSection(&g_section)); });
  EXPECT_EQ(other.Join(), 0u);
  LeaveCriticalSection(&g_section);
  LeaveCriticalSection(&g_section);
  platform::testing::TestThread after([] {
    BOOL got = TryEnterCriticalSection(&g_section);
    if (got) LeaveCriticalSection(&g_section);
    return unsigned(got);
  });
  EXPECT_EQ(after.Join(), 1u);
}

}  // namespace
}  // namespace win
