// The edit text model alone: line starts kept by every kind of change (checked against a count
// made from scratch), the single level of undo and its merged runs, and word boundaries.
#include "platform/controls/edit_text_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform::controls {
namespace {

std::vector<std::size_t> StartsFromScratch(const std::string& text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(i + 2);
  }
  return starts;
}

void ExpectLines(const EditTextModel& m) {
  const std::vector<std::size_t> expected = StartsFromScratch(m.text());
  ASSERT_EQ(m.LineCount(), expected.size()) << m.text();
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.LineStart(i), expected[i]) << "line " << i;
}

TEST(EditTextModel, LineStartsFollowChangesThatMakeAndBreakLineBreaks) {
  struct Case {
    const char* start;
    std::size_t from, to;
    const char* insert;
  } cases[] = {
      {"ab\r\ncd", 2, 2, "x"},         // before a break
      {"ab\r\ncd", 3, 3, "x"},         // between CR and LF: snapped in front of the break
      {"ab\r\ncd", 2, 4, ""},          // the break removed
      {"ab\rcd", 3, 3, "\n"},          // an LF after a lone CR makes a break
      {"ab\ncd", 2, 2, "\r"},          // a CR before a lone LF makes one
      {"a\r\nb\r\nc\r\nd", 1, 8, "Z"}, // several breaks at once
      {"", 0, 0, "\r\n\r\n"},
      {"x\r\n", 3, 3, "y\r\nz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EditTextModel m;
    m.SetText(c.start);
    m.Select(c.from, c.to);
    m.ReplaceSelection(c.insert, true);
    ExpectLines(m);
  }
}

TEST(EditTextModel, RandomChangesKeepTheLineStartsOfAFreshCount) {
  std::mt19937 random(7);
  const char alphabet[] = {'a', '\r', '\n', 'b'};
  EditTextModel m;
  for (int step = 0; step < 2000; ++step) {
    const std::size_t a = random() % (m.size() + 1), b = random() % (m.size() + 1);
    m.Select(a, b);
    std::string insert;
    for (unsigned n = random() % 4; n > 0; --n) insert.push_back(alphabet[random() % 4]);
    m.ReplaceSelection(insert, true);
    if (step % 7 == 0) m.Undo();
    ExpectLines(m);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(EditTextModel, UndoIsOneLevelAndASecondUndoRedoes) {
  EditTextModel m;
  m.SetText("hello");
  EXPECT_FALSE(m.CanUndo());
  m.Select(5, 5);
  for (char c : std::string(" you")) m.ReplaceSelection(std::string(1, c), true, EditTextModel::EditKind::kTyping);
  EXPECT_EQ(m.text(), "hello you");
  ASSERT_TRUE(m.Undo());  // the typing run goes as one
  EXPECT_EQ(m.text(), "hello");
  ASSERT_TRUE(m.Undo());
  EXPECT_EQ(m.text(), "hello you");
  EXPECT_EQ(m.selection_start(), 5u);
  EXPECT_EQ(m.selection_end(), 9u);

  // Backspaces merge backwards, Deletes forwards.
  m.SetText("abcdef");
  for (std::size_t at : {4u, 3u}) {
    m.Select(at, at - 1);
    m.ReplaceSelection("", true, EditTextModel::EditKind::kDeleting);
  }
  EXPECT_EQ(m.text(), "abef");
  m.Undo();
  EXPECT_EQ(m.text(), "abcdef");

  // A change without undo empties the record.
  m.ReplaceSelection("x", false);
  EXPECT_FALSE(m.CanUndo());
  EXPECT_FALSE(m.Undo());
}

TEST(EditTextModel, WordsAndBreaks) {
  EditTextModel m;
  m.SetText("one  two\r\nthree");
  EXPECT_EQ(m.NextWordStart(0), 5u);
  EXPECT_EQ(m.NextWordStart(5), 8u);
  EXPECT_EQ(m.NextWordStart(8), 10u);
  EXPECT_EQ(m.PreviousWordStart(10), 8u);
  EXPECT_EQ(m.PreviousWordStart(8), 5u);
  EXPECT_EQ(m.PreviousWordStart(7), 5u);
  std::size_t s = 0, e = 0;
  m.WordAt(6, &s, &e);
  EXPECT_EQ(s, 5u);
  EXPECT_EQ(e, 8u);
  m.WordAt(3, &s, &e);  // between words: the blanks
  EXPECT_EQ(s, 3u);
  EXPECT_EQ(e, 5u);
  EXPECT_EQ(m.Snap(9, true), 10u);
  EXPECT_EQ(m.Snap(9, false), 8u);
  EXPECT_EQ(m.LineFromChar(9), 0u);
  EXPECT_EQ(m.LineLength(0), 8u);
  EXPECT_EQ(m.LineLength(1), 5u);
}

}  // namespace
}  // namespace platform::controls
