/*
 * Checks how a command line is split into words, which are plain or stand in double or single
 * quotes, and how one word is fetched by its index from 0. Counting and fetching must agree on
 * where words begin and end.
 */
#include "engine/foundation/command_line_words.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CommandLineWords, QuotedAndPlainWords) {
  const char* line = "a \"b c\" 'd'";
  const char* words[] = {"a", "b c", "d"};
  char buffer[256];
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetCommandLineWord(buffer, sizeof buffer, line, i), i);
    EXPECT_STREQ(buffer, words[i]);
  }
  std::strcpy(buffer, "stale");
  // Index 3 is one past the last word. The answer 3 is also the word count, and the stale text is
  // replaced by an empty one.
  EXPECT_EQ(GetCommandLineWord(buffer, sizeof buffer, line, 3), 3);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(CountCommandLineWords(line), 3);
}

TEST(CommandLineWords, Counting) {
  // A closing quote ends a word without a blank, so "a b"c d has three words. After the control
  // character in the \x01 case nothing more is counted, while 0xA0 counts as a word.
  const struct {
    const char* text;
    int count;
  } cases[] = {
      {"", 0},           {"   \t ", 0},     {"one", 1},         {"  one  two  ", 2},
      {"\"\" ''", 2},    {"\"open quote", 1}, {"a\tb c", 2},    {"a \nb", 1},
      {"a\nb", 1},       {"\"a b\"c d", 3},  {"x \x01 y", 1},   {"\xE9t\xE9 \xA0", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CountCommandLineWords(c.text), c.count) << "'" << c.text << "'";
  EXPECT_EQ(CountCommandLineWords(nullptr), 0);
}

TEST(CommandLineWords, WordEdges) {
  char buffer[16];
  EXPECT_EQ(GetCommandLineWord(buffer, sizeof buffer, "a\tb c", 0), 0);
  EXPECT_STREQ(buffer, "a\tb");  // a tab inside a plain word belongs to it
  EXPECT_EQ(GetCommandLineWord(buffer, sizeof buffer, "\"\" x", 0), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetCommandLineWord(buffer, sizeof buffer, "\"a b\"c d", 1), 1);
  EXPECT_STREQ(buffer, "c");
  // Three bytes hold two characters and the NUL.
  EXPECT_EQ(GetCommandLineWord(buffer, 3, "hello", 0), 0);
  EXPECT_STREQ(buffer, "he");
  std::strcpy(buffer, "stale");
  EXPECT_EQ(GetCommandLineWord(buffer, sizeof buffer, nullptr, 0), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetCommandLineWord(nullptr, 0, "a b", 0), 2);  // no buffer: words are only counted
}

}  // namespace
