/*
 * Checks the packed version number: major in the low byte, then minor, with the build above them.
 */
#include <gtest/gtest.h>

#include "platform/system/os_version.h"

TEST(OsVersion, AnswersNtFiveOneBuild2600) {
  const win::DWORD version = win::GetVersion();
  EXPECT_EQ(version, 0x0A280105u);
  EXPECT_EQ(version & 0xFF, 5u);
  EXPECT_EQ((version >> 8) & 0xFF, 1u);
  EXPECT_EQ(version >> 31, 0u);  // the NT family
  EXPECT_EQ((version >> 16) & 0x7FFF, 2600u);
}
