// The rows of a wrapped edit alone, in a measure of 10 pixels a byte and tabs every 40: where the
// rows of a text start for a width (a table), the row lengths and continuations, and rows kept by
// every kind of change against a layout made from scratch.
#include "platform/controls/edit_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform::controls {
namespace {

class TenPixels : public RowMeasure {
 public:
  int Advance(unsigned char byte, int x) const override { return byte == '\t' ? 40 - x % 40 : 10; }
};

std::vector<std::size_t> StartsOf(const EditRows& rows, const EditTextModel& m) {
  std::vector<std::size_t> starts;
  for (std::size_t row = 0; row < rows.Count(m); ++row) starts.push_back(rows.Start(m, row));
  return starts;
}

TEST(EditRows, WhereTheRowsOfATextStart) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::size_t> starts;
  } cases[] = {
      {"", 50, {0}},
      {"short", 50, {0}},
      {"fits exact", 100, {0}},                   // ten bytes in 100 pixels
      {"one two three", 80, {0, 8}},              // breaks after the blank that fits
      {"one two three", 50, {0, 4, 8}},           // "one " and "two " end past 50 with their blanks
      {"one   two", 40, {0, 6}},                  // a run of blanks hangs whole
      {"abcdefghij", 30, {0, 3, 6, 9}},           // a word wider than the control breaks anywhere
      {"ab cdefghij", 30, {0, 3, 6, 9}},
      {"abc", 0, {0, 1, 2}},                      // no room: one byte a row
      {"a\tb\tc", 50, {0, 4}},                    // a tab reaches 40, the second starts a row
      {"one two\r\nthree four", 50, {0, 4, 9, 15}},  // each hard line on its own
      {"\r\n\r\n", 40, {0, 2, 4}},
      {"ab\rcd\nef", 30, {0, 3, 6}},              // a lone CR or LF is an ordinary byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" at " << c.width);
    EditTextModel m;
    m.SetText(c.text);
    EditRows rows;
    rows.Rebuild(m, true, c.width, TenPixels());
    EXPECT_EQ(StartsOf(rows, m), c.starts);
  }
}

TEST(EditRows, LengthsContinuationsAndUnwrappedRows) {
  EditTextModel m;
  m.SetText("one two three\r\nfour");
  EditRows rows;
  rows.Rebuild(m, true, 50, TenPixels());
  ASSERT_EQ(StartsOf(rows, m), (std::vector<std::size_t>{0, 4, 8, 15}));
  const std::size_t lengths[] = {4, 4, 5, 4};  // a row that goes on keeps its blank; CR LF left out
  const bool continues[] = {false, true, true, false};
  for (std::size_t row = 0; row < 4; ++row) {
    EXPECT_EQ(rows.Length(m, row), lengths[row]) << row;
    EXPECT_EQ(rows.Continues(m, row), continues[row]) << row;
  }
  EXPECT_EQ(rows.FromChar(m, 3), 0u);
  EXPECT_EQ(rows.FromChar(m, 4), 1u);
  EXPECT_EQ(rows.FromChar(m, 14), 2u);
  EXPECT_EQ(rows.FromChar(m, 19), 3u);

  // Without wrapping the rows are the hard lines.
  rows.Rebuild(m, false, 40, TenPixels());
  EXPECT_EQ(StartsOf(rows, m), (std::vector<std::size_t>{0, 15}));
  EXPECT_EQ(rows.Length(m, 0), 13u);
  EXPECT_FALSE(rows.Continues(m, 1));
}

// Each change, then undo of it, keeps the rows of a fresh layout; CountAfter foretells the count.
TEST(EditRows, ChangesKeepTheRowsOfAFreshLayout) {
  std::mt19937 random(11);
  const char alphabet[] = {'a', 'b', ' ', ' ', '\t', '\r', '\n'};
  EditTextModel m;
  EditRows rows;
  const TenPixels measure;
  rows.Rebuild(m, true, 60, measure);
  for (int step = 0; step < 3000; ++step) {
    const std::size_t a = random() % (m.size() + 1), b = random() % (m.size() + 1);
    m.Select(a, b);
    std::string insert;
    for (unsigned n = random() % 6; n > 0; --n) insert.push_back(alphabet[random() % 7]);
    const std::size_t start = m.selection_start(), end = m.selection_end();
    const std::size_t foretold = rows.CountAfter(m, start, end, insert, measure);
    m.ReplaceSelection(insert, true);
    const auto touched = rows.Update(m, start, end, start + insert.size(), measure);
    EXPECT_EQ(rows.Count(m), foretold);
    EXPECT_LE(touched.first, rows.FromChar(m, start));
    EXPECT_GE(touched.second, rows.FromChar(m, start + insert.size()));
    if (step % 5 == 0) {
      const std::size_t before = m.size();
      m.Undo();
      const std::size_t new_end = m.selection_end();
      rows.Update(m, m.selection_start(), new_end + before - m.size(), new_end, measure);
    }
    EditRows fresh;
    fresh.Rebuild(m, true, 60, measure);
    ASSERT_EQ(StartsOf(rows, m), StartsOf(fresh, m)) << "step " << step << ": " << ::testing::PrintToString(m.text());
  }
}

}  // namespace
}  // namespace platform::controls
