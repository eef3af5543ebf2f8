/*
 * Checks upper and lower case for single Windows-1252 bytes, then the comparisons, the in-place
 * text functions and the white space test. The byte mapping is tried on known pairs first and then
 * on all 256 values.
 */
#include "engine/foundation/case_fold.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

TEST(CaseFold, Windows1252Letters) {
  const struct {
    // The distance between partners varies: 0x20 for 'A', 0x10 for 0x8A and 0x60 for 0x9F, so
    // adding a fixed offset would fail.
    unsigned char upper, lower;
  } pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {0xC0, 0xE0}, {0xDE, 0xFE}};
  for (const auto& p : pairs) {
    EXPECT_EQ(ToLowerChar(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(ToUpperChar(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(FoldChar(p.upper), FoldChar(p.lower));
  }
  // Signs and letters without a partner in the code page stay as they are.
  for (int c : std::initializer_list<int>{0xD7, 0xF7, 0xDF, 0xB5, 0x83, '@', '[', '`', '{', '0'}) {
    EXPECT_EQ(ToUpperChar(static_cast<unsigned char>(c)), c) << c;
    EXPECT_EQ(ToLowerChar(static_cast<unsigned char>(c)), c) << c;
  }
}

TEST(CaseFold, TablesAreConsistent) {
  for (int i = 0; i < 256; ++i) {
    unsigned char c = static_cast<unsigned char>(i);
    EXPECT_EQ(ToLowerChar(ToUpperChar(ToLowerChar(c))), ToLowerChar(c)) << i;
    // Only a byte that has an upper case partner must come back; 0xDF, for one, stays as it is.
    if (ToUpperChar(c) != c) {
      EXPECT_EQ(ToLowerChar(ToUpperChar(c)), c) << i;
    }
  }
}

TEST(CaseFold, CompareNoCase) {
  EXPECT_EQ(CompareNoCase("Hello", "hELLO"), 0);
  EXPECT_EQ(CompareNoCase("\xC9t\xC9", "\xE9T\xE9"), 0);
  // Without folding, 'c' (0x63) against 'D' (0x44) would give the opposite sign.
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
  EXPECT_LT(CompareNoCase("a", "\xE0"), 0);  // unsigned bytes
  EXPECT_EQ(CompareNoCase(nullptr, ""), 0);
  EXPECT_EQ(CompareNoCaseN("abcX", "ABCy", 3), 0);
  EXPECT_NE(CompareNoCaseN("abcX", "ABCy", 4), 0);
}

TEST(CaseFold, TextsAndWhiteSpace) {
  char text[] = "Mixed \xE9\xC9 Text";
  // The text is changed in place, so it must be a writable array, not a literal.
  UpperCaseText(text);
  EXPECT_STREQ(text, "MIXED \xC9\xC9 TEXT");
  LowerCaseText(text);
  EXPECT_STREQ(text, "mixed \xE9\xE9 text");
  for (int c : std::initializer_list<int>{' ', '\t', '\n', '\v', '\f', '\r', 0xA0}) EXPECT_TRUE(IsSpaceChar(static_cast<unsigned char>(c))) << c;
  // The NUL is not white space, so a loop that skips white space stops at the end of the text.
  for (int c : std::initializer_list<int>{'\0', 'a', 0x85, 0x1F}) EXPECT_FALSE(IsSpaceChar(static_cast<unsigned char>(c))) << c;
}

}  // namespace
