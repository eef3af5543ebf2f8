/*
 * Calls the string functions directly with C strings, without running a script, and compares what
 * they return with literal texts and numbers. Null stands for an absent text, MISSING_INT for an
 * integer argument left out and DEFAULT_STRING_TEXT for a text argument left out, and each
 * function's own answer to them is pinned down. Results that are strings pass through one helper
 * that turns them into std::string. StringReplace differs from the rest: it returns a status and
 * writes its text to an output argument, so both are checked.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/classes/string_class_text.h"
#include "engine/values/value.h"

namespace {

// Takes the stored length instead of stopping at the first zero byte, so a wrong length shows up
// as a mismatch.
std::string S(const CRefString& s) { return std::string(s.CStr(), static_cast<std::size_t>(s.Length())); }

TEST(StringMarkup, WrapsTheTextInItsTags) {
  EXPECT_EQ(S(StringWrapMarkup("abc", StringMarkup::Bold)), "<B>abc</B>");
  // A null text counts as empty, and the tags are still written.
  EXPECT_EQ(S(StringWrapMarkup(nullptr, StringMarkup::Bold)), "<B></B>");
  EXPECT_EQ(S(StringWrapMarkup("a", StringMarkup::Big)), "<BIG>a</BIG>");
  EXPECT_EQ(S(StringWrapMarkup("a", StringMarkup::Italics)), "<I>a</I>");
  EXPECT_EQ(S(StringWrapMarkup("a", StringMarkup::Small)), "<SMALL>a</SMALL>");
  EXPECT_EQ(S(StringWrapMarkup("a", StringMarkup::Strike)), "<STRIKE>a</STRIKE>");
  EXPECT_EQ(S(StringWrapMarkup("a", StringMarkup::Sub)), "<SUB>a</SUB>");
  EXPECT_EQ(S(StringWrapMarkup("a", StringMarkup::Sup)), "<SUP>a</SUP>");
}

TEST(StringMarkup, FontColourAndSize) {
  // Only the low 24 bits count, written as six hexadecimal digits with leading zeros: 255 gives
  // 0000FF, and 0x12ABCDEF loses its 12.
  EXPECT_EQ(S(StringFontColor("x", 255)), "<FONT COLOR=#0000FF>x</FONT>");
  EXPECT_EQ(S(StringFontColor("x", -1)), "<FONT COLOR=#FFFFFF>x</FONT>");
  EXPECT_EQ(S(StringFontColor("x", 0x12ABCDEF)), "<FONT COLOR=#ABCDEF>x</FONT>");
  // A missing colour gets no special treatment: MISSING_INT is -2147483648, or 0x80000000, whose
  // low 24 bits are 0.
  EXPECT_EQ(S(StringFontColor("x", MISSING_INT)), "<FONT COLOR=#000000>x</FONT>");
  EXPECT_EQ(S(StringFontSize("x", 3)), "<FONT SIZE=3>x</FONT>");
  EXPECT_EQ(S(StringFontSize("x", MISSING_INT)), "<FONT SIZE=-2147483648>x</FONT>");
  EXPECT_EQ(S(StringFontSize(nullptr, -4)), "<FONT SIZE=-4></FONT>");
}

TEST(StringCase, ConvertsACopy) {
  // C9 and E9 are the capital and small form of one accented letter in Latin-1, so the conversion
  // must reach beyond ASCII.
  const char text[] = "Hello \xC9t\xE9!";
  EXPECT_EQ(S(StringToLowerCase(text)), "hello \xE9t\xE9!");
  EXPECT_EQ(S(StringToUpperCase(text)), "HELLO \xC9T\xC9!");
  EXPECT_EQ(std::string(text), "Hello \xC9t\xE9!");
  EXPECT_EQ(S(StringToUpperCase(nullptr)), "");
}

TEST(StringCharAt, InsideTheTextOnly) {
  EXPECT_EQ(S(StringCharAt("abc", 1)), "b");
  // Index 3 equals the length and must give an empty text, not the terminating zero.
  EXPECT_EQ(S(StringCharAt("abc", 3)), "");
  EXPECT_EQ(S(StringCharAt("abc", -1)), "");
  EXPECT_EQ(S(StringCharAt("abc", MISSING_INT)), "");
  EXPECT_EQ(S(StringCharAt(nullptr, 0)), "");
}

TEST(StringIndexOf, SearchesFromTheStart) {
  struct Case {
    const char* text;
    const char* needle;
    std::int32_t start;
    std::int32_t expected;
  };
  // A missing start means 0, while an explicit -1 finds nothing. An empty needle is found at the
  // start position, except in an empty text, where the answer is -1. The default text is an
  // ordinary needle here, unlike in StringReplace.
  const Case cases[] = {
      {"abcabc", "c", 3, 5},         {"abc", "a", 3, -1},        {"abc", "", MISSING_INT, 0},
      {"abcabc", "bc", MISSING_INT, 1}, {"abc", "", 2, 2},        {"abc", "a", -1, -1},
      {"", "", 0, -1},               {nullptr, "a", 0, -1},      {"abc", "d", 0, -1},
      {"xDefault string", DEFAULT_STRING_TEXT, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " / " << c.needle << " @" << c.start);
    EXPECT_EQ(StringIndexOf(c.text, c.needle, c.start), c.expected);
  }
}

TEST(StringLastIndexOf, LastOfTheOccurrencesFoundFromTheLeft) {
  EXPECT_EQ(StringLastIndexOf("abcabc", "bc"), 4);
  EXPECT_EQ(StringLastIndexOf("", "a"), -1);
  EXPECT_EQ(StringLastIndexOf(nullptr, "a"), -1);
  EXPECT_EQ(StringLastIndexOf("abc", ""), -1);
  // The scan goes on behind each match, so matches do not overlap: "aaa" has one at 0 and the next
  // try starts at 2. A search from the right would answer 1.
  EXPECT_EQ(StringLastIndexOf("aaa", "aa"), 0);
  EXPECT_EQ(StringLastIndexOf("aaaa", "aa"), 2);
  EXPECT_EQ(StringLastIndexOf("abc", "x"), -1);
}

TEST(StringSubString, CutsAtTheEnd) {
  struct Case {
    const char* text;
    std::int32_t start, count;
    const char* expected;
  };
  // A missing start means 0 and a missing count means up to the end; a negative start or count
  // gives an empty text. A count that is too large is cut, so 4, 10 on "abcdef" leaves "ef".
  const Case cases[] = {
      {"abcdef", 2, MISSING_INT, "cdef"}, {"abcdef", 4, 10, "ef"}, {"abc", 3, 1, ""},
      {"abc", MISSING_INT, MISSING_INT, "abc"}, {"abc", -1, 2, ""}, {"abc", 0, 0, ""},
      {"abc", 1, 1, "b"},                 {nullptr, 0, 1, ""},      {"abc", 0, -5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
    EXPECT_EQ(S(StringSubString(c.text, c.start, c.count)), c.expected);
  }
}

TEST(StringNumbers, ReadWhatTheTextSpells) {
  EXPECT_EQ(StringGetInt("0x10"), 16);
  // The fraction is cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
  EXPECT_EQ(StringGetInt("2.9"), 2);
  EXPECT_EQ(StringGetInt("-2.9"), -2);
  EXPECT_EQ(StringGetInt("0b101"), 5);
  EXPECT_EQ(StringGetInt("4294967298"), 2);        // low 32 bits of 2^32 + 2
  EXPECT_EQ(StringGetInt("-4294967297"), -1);      // low 32 bits of -(2^32 + 1)
  EXPECT_EQ(StringGetInt("1e30"), 0);              // beyond 64 bits
  EXPECT_EQ(StringGetInt("abc"), 0);
  EXPECT_EQ(StringGetInt(nullptr), 0);
  // Leading blanks are skipped and reading stops at the first character that does not fit, here
  // the "x".
  EXPECT_DOUBLE_EQ(StringGetFloat("  2.5e1x"), 25.0);
  EXPECT_DOUBLE_EQ(StringGetFloat(nullptr), 0.0);
  EXPECT_DOUBLE_EQ(StringGetFloat("0xFF"), 255.0);
}

TEST(StringGetAscii, BytesAreUnsigned) {
  EXPECT_EQ(StringGetAscii("A", MISSING_INT), 65);
  // E9 is 233; read through a signed char it would come out as -23.
  EXPECT_EQ(StringGetAscii("\xE9", 0), 233);
  EXPECT_EQ(StringGetAscii("abc", 2), 'c');
  EXPECT_EQ(StringGetAscii("abc", 5), 0);
  EXPECT_EQ(StringGetAscii("abc", -1), 0);
  EXPECT_EQ(StringGetAscii("abc", 3), 0);
  EXPECT_EQ(StringGetAscii(nullptr, 0), 0);
}

TEST(StringCompareNoCase, OrdersIgnoringCase) {
  // Only the sign of an unequal result is checked, so its size is not part of the contract.
  EXPECT_EQ(StringCompareNoCase("Hello", "hello"), 0);
  EXPECT_LT(StringCompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(StringCompareNoCase("b", "A"), 0);
  // A null text compares as "": equal to "", before anything else.
  EXPECT_EQ(StringCompareNoCase(nullptr, ""), 0);
  EXPECT_LT(StringCompareNoCase(nullptr, "a"), 0);
}

TEST(StringReplace, ModesAndCounts) {
  struct Case {
    const char* text;
    const char* old_text;
    const char* new_text;
    std::int32_t mode;
    const char* expected;
  };
  // Mode 0 ignores case and mode 1 respects it. Inserted text is not searched again, so "a" to
  // "aa" ends, and matches are taken from the left without overlap: "xAAAy" gives "xBAy". An empty
  // old text changes nothing.
  const Case cases[] = {
      {"aXa", "x", "y", 0, "aya"},          {"aXa", "x", "y", 1, "aXa"},
      {"abc", "", "z", 0, "abc"},           {"abc", "", "z", 1, "abc"},
      {"aXa", "a", "aa", 1, "aaXaa"},       {"banana", "a", "", 1, "bnn"},
      {"AbcABCabc", "abc", "-", 0, "---"},  {"xAAAy", "aa", "B", 0, "xBAy"},
      {"Hello World", "WORLD", "There", 0, "Hello There"},
      {"MiXeD", "x", "Xx", 0, "MiXxeD"},    {nullptr, "a", "b", 1, ""},
      {"aaa", "aa", "b", 1, "ba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " " << c.old_text << "->" << c.new_text);
    // Starts with other content, so the null row proves that success overwrites the result even
    // with an empty text.
    CRefString result("untouched");
    ASSERT_EQ(StringReplace(c.text, c.old_text, c.new_text, c.mode, result), 0);
    EXPECT_EQ(S(result), c.expected);
  }
}

TEST(StringReplace, RefusesMissingTextsAndOtherModes) {
  // Shared by the calls below, none of which may write to it when refusing.
  CRefString result("untouched");
  EXPECT_EQ(StringReplace("abc", "a", "b", 2, result), ScriptError::BAD_TEXT_ARGUMENT);
  EXPECT_EQ(StringReplace("abc", "a", "b", -1, result), ScriptError::BAD_TEXT_ARGUMENT);
  EXPECT_EQ(StringReplace("abc", DEFAULT_STRING_TEXT, "b", 1, result), ScriptError::BAD_TEXT_ARGUMENT);
  EXPECT_EQ(StringReplace("abc", "a", DEFAULT_STRING_TEXT, 1, result), ScriptError::BAD_TEXT_ARGUMENT);
  // The marker is recognised by its content, so a literal spelling of it is refused too.
  const char literal[] = "Default string";
  EXPECT_EQ(StringReplace("abc", "a", literal, 0, result), ScriptError::BAD_TEXT_ARGUMENT);
  EXPECT_EQ(S(result), "untouched");
}

}  // namespace
