/*
 * Feeds whole profiles to the text functions as strings and compares either the value found or the
 * complete rewritten text, so no file is involved. The tables mix CR, LF and CRLF line ends,
 * because lines that are not touched must come back byte for byte.
 */
#include "platform/system/profile_text.h"

#include <gtest/gtest.h>

namespace {

using platform::profile::DeleteKey;
using platform::profile::DeleteSection;
using platform::profile::GetValue;
using platform::profile::SetValue;

TEST(ProfileTextTest, Reading) {
  const std::string text =
      "; comment = not a key\r\n"
      "top=before any section\n"
      "  [ Main ]  \r"
      "Name = value with blanks  \r\n"
      "quoted=\"  kept  \"\n"
      "single='x'\n"
      "half=\"open\n"
      "eq=a=b\n"
      "name=second of two\n"
      " =no key\n"
      "[other\n"
      "k=v\n"
      "[main]\n"
      "later=first section wins\n"
      "\xC4pfel=1252 letters\n";
  struct Case {
    const char* section;
    const char* key;
    const char* value;  // null: missing
  };
  // Several values depend on the first match winning: "name" ignores its later duplicate, and both
  // "later" and the \xC4pfel line sit in the second [main]. "[other" opens a section even without
  // its bracket, and "half" keeps a quote that has no partner.
  const Case cases[] = {
      {"main", "name", "value with blanks"}, {"MAIN", "NAME", "value with blanks"}, {"main", "quoted", "  kept  "},
      {"main", "single", "x"},               {"main", "half", "\"open"},            {"main", "eq", "a=b"},
      {"other", "k", "v"},                   {"main", "later", nullptr},            {"main", "; comment", nullptr},
      {"", "top", nullptr},                  {"main", "", nullptr},                 {"missing", "k", nullptr},
      {"MAIN", "\xE4PFEL", nullptr},
  };
  for (const Case& c : cases) {
    const auto value = GetValue(text, c.section, c.key);
    if (c.value == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.section << "/" << c.key;
    } else {
      ASSERT_TRUE(value.has_value()) << c.section << "/" << c.key;
      EXPECT_EQ(*value, c.value);
    }
  }
  // The second [main] is never read; its keys stay unreachable.
  EXPECT_EQ(*GetValue("[a]\r\nk=1\r\n[A]\r\nk=2\r\n", "a", "K"), "1");
  // 0xC4 and 0xE4 are the two cases of one Windows-1252 letter, so folding ASCII alone would miss
  // this key.
  EXPECT_EQ(*GetValue("[s]\r\n\xC4pfel=x\r\n", "S", "\xE4PFEL"), "x");
}

TEST(ProfileTextTest, Writing) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // A replaced line keeps the key's spelling from the text but loses its blanks and the "; note",
  // which counts as part of the value. A new key goes after the section's last key line, ahead of
  // trailing comments and blank lines; an unfinished last line is first ended with CRLF.
  const Case cases[] = {
      {"", "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"x=1", "s", "k", "v", "x=1\r\n\r\n[s]\r\nk=v\r\n"},
      {"x=1\n\n", "s", "k", "v", "x=1\n\n[s]\r\nk=v\r\n"},
      {"[s]\nKey = old ; note\n", "S", "KEY", "new", "[s]\nKey=new\r\n"},
      {"[s]\na=1\n; tail comment\n\n[t]\n", "s", "b", "2", "[s]\na=1\nb=2\r\n; tail comment\n\n[t]\n"},
      {"[s]\n; only a comment\n", "s", "b", "2", "[s]\nb=2\r\n; only a comment\n"},
      {"[s]\na=1", "s", "b", "2", "[s]\na=1\r\nb=2\r\n"},
      {"[s]\ra=1\r[s]\ra=2\r", "s", "a", "3", "[s]\ra=3\r\n[s]\ra=2\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetValue(c.before, c.section, c.key, c.value), c.after) << c.before;
  }
}

TEST(ProfileTextTest, Deleting) {
  const std::string text = "[a]\r\nk=1\r\n; about b\r\n[b]\r\nk=2\r\nj=3\r\n\r\n[c]\r\nk=4";
  EXPECT_EQ(*DeleteKey(text, "B", "k"), "[a]\r\nk=1\r\n; about b\r\n[b]\r\nj=3\r\n\r\n[c]\r\nk=4");
  // A section runs from its header to the next one. "; about b" therefore belongs to [a] and
  // stays, while the blank line before [c] goes with [b].
  EXPECT_EQ(*DeleteSection(text, "b"), "[a]\r\nk=1\r\n; about b\r\n[c]\r\nk=4");
  EXPECT_EQ(*DeleteSection(text, "c"), "[a]\r\nk=1\r\n; about b\r\n[b]\r\nk=2\r\nj=3\r\n\r\n");
  EXPECT_EQ(*DeleteKey(text, "c", "k"), "[a]\r\nk=1\r\n; about b\r\n[b]\r\nk=2\r\nj=3\r\n\r\n[c]\r\n");
  // Nothing to delete is reported as an empty optional, not as unchanged text.
  EXPECT_FALSE(DeleteKey(text, "b", "none").has_value());
  EXPECT_FALSE(DeleteSection(text, "none").has_value());
}

}  // namespace
