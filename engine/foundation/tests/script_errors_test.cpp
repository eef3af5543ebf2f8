/*
 * Checks the lookup from script error codes to names and meanings with a few listed codes, and
 * that unlisted ones, negative codes included, give null for both.
 */
#include "engine/foundation/script_errors.h"

#include <gtest/gtest.h>

#include <string>

TEST(ScriptErrors, ListedCodesHaveANameAndAMeaning) {
  struct Case {
    std::int32_t code;
    const char* name;
    const char* meaning;
  };
  const Case cases[] = {
      {15, "NO_MEMORY", "out of memory"},
      {41, "NOT_ASSIGNED", "a variable, member or element that does not exist yet can only be assigned"},
      {134, "NO_BANK", "no such bank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // ASSERT stops the test here, since building a std::string from a null pointer is undefined.
    ASSERT_NE(ScriptError::NameOf(c.code), nullptr);
    EXPECT_EQ(std::string(ScriptError::NameOf(c.code)), c.name);
    EXPECT_EQ(std::string(ScriptError::MeaningOf(c.code)), c.meaning);
  }
  EXPECT_EQ(ScriptError::NOT_ASSIGNED, 41);
}

TEST(ScriptErrors, UnlistedCodesHaveNeither) {
  for (std::int32_t code : {2, 49, 135, -1, static_cast<std::int32_t>(0x80000005u)}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ScriptError::NameOf(code), nullptr);
    EXPECT_EQ(ScriptError::MeaningOf(code), nullptr);
  }
}
