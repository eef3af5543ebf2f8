// Line layout of DrawTextExA with a stand-in font whose blank is 4 pixels wide and every other
// character 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/font_types.h"
#include "platform/gdi/text_layout.h"

namespace {

using namespace platform::fonts;

// Checks LayoutText with a stub in place of a real font, so that each expected width can be added
// up by hand. The table test sends its cases through Lay, which turns a TextLayout into plain text
// and width pairs. The other tests read the TextLayout themselves where they need what Lay drops,
// such as underline flags and source offsets. The tab tests also check LinePositions, which has to
// be given the same tab stop and advance function as the layout.
int StubAdvance(std::uint8_t c) { return c == ' ' ? 4 : 10; }

struct Line {
  std::string text;
  int width;
  // EXPECT_EQ on two vectors of lines compares their elements with this, so both the text and the
  // width must agree.
  bool operator==(const Line& o) const { return text == o.text && width == o.width; }
};

// gtest prints a failed comparison through this; the quotes make empty lines and trailing blanks
// visible.
std::ostream& operator<<(std::ostream& out, const Line& line) { return out << '"' << line.text << "\" " << line.width; }

std::vector<Line> Lay(const std::string& text, win::UINT format, int width, int tabStop = 0) {
  TextLayout layout = LayoutText(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()),
                                 format, width, tabStop, StubAdvance);
  std::vector<Line> lines;
  // first and count index layout.chars, which no longer holds removed prefixes and line ends, so
  // the source text can't be sliced with them.
  for (const LayoutLine& line : layout.lines)
    lines.push_back({std::string(layout.chars.begin() + line.first, layout.chars.begin() + line.first + line.count),
                     line.width});
  return lines;
}

struct LayoutCase {
  const char* what;
  std::string text;
  win::UINT format;
  int width;
  std::vector<Line> lines;
};

TEST(TextLayout, LinesBreakAtLineEndsAndBlanks) {
  using namespace win;
  const UINT wrap = DT_WORDBREAK | DT_NOPREFIX;
  // Widths add up from the stub: "aaa bbb" is 6 * 10 + 4 = 64. At width 75 the next word would
  // bring the line to 98, so it breaks after "bbb", and the blank at the break counts in neither
  // line.
  const LayoutCase cases[] = {
      {"one line", "abc", DT_NOPREFIX, 100, {{"abc", 30}}},
      {"empty text", "", DT_NOPREFIX, 100, {}},
      {"line end alone", "\n", DT_NOPREFIX, 100, {{"", 0}}},
      {"last line end", "ab\n", DT_NOPREFIX, 100, {{"ab", 20}}},
      {"CR, LF and CR LF", "ab\r\ncd\re\nf", DT_NOPREFIX, 100, {{"ab", 20}, {"cd", 20}, {"e", 10}, {"f", 10}}},
      {"CR CR is two ends", "a\r\rb", DT_NOPREFIX, 100, {{"a", 10}, {"", 0}, {"b", 10}}},
      {"single line keeps line ends", "ab\ncd", DT_SINGLELINE | DT_NOPREFIX, 10, {{"ab\ncd", 50}}},
      {"single line does not wrap", "aaa bbb", DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX, 10, {{"aaa bbb", 64}}},
      {"no word break runs on", "aaa bbb ccc", DT_NOPREFIX, 45, {{"aaa bbb ccc", 98}}},
      {"after the last blank that fits", "aaa bbb ccc", wrap, 75, {{"aaa bbb", 64}, {"ccc", 30}}},
      {"one word a line", "aaa bbb ccc", wrap, 45, {{"aaa", 30}, {"bbb", 30}, {"ccc", 30}}},
      {"exact fit", "aaa bbb", wrap, 64, {{"aaa bbb", 64}}},
      {"blanks at the break go", "aa   bb", wrap, 35, {{"aa", 20}, {"bb", 20}}},
      {"blanks need not fit", "aa    ", wrap, 25, {{"aa    ", 36}}},
      {"long word runs on", "abcdef gh", wrap, 25, {{"abcdef", 60}, {"gh", 20}}},
      {"long word cut for edit controls", "abcdef gh", wrap | DT_EDITCONTROL, 25,
       {{"ab", 20}, {"cd", 20}, {"ef", 20}, {"gh", 20}}},
      {"one character wider than the line", "ab", wrap | DT_EDITCONTROL, 5, {{"a", 10}, {"b", 10}}},
      {"line ends inside wrapped text", "aaa bbb\nccc", wrap, 45, {{"aaa", 30}, {"bbb", 30}, {"ccc", 30}}},
      {"prefixes taken out", "&File &&Save&", 0, 200, {{"File &Save", 94}}},
      {"prefixes kept", "&File", DT_NOPREFIX, 200, {{"&File", 50}}},
  };
  for (const LayoutCase& c : cases) {
    // Names the case in a failure message; EXPECT_EQ lets the remaining cases run after one fails.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lay(c.text, c.format, c.width), c.lines);
  }
}

TEST(TextLayout, PrefixesUnderlineTheNextCharacterAndCountSourceBytes) {
  // 13 source bytes give 10 characters: "File", a blank, one "&" from the pair, and "Save". The
  // last "&" has nothing to mark and goes. The width is 9 * 10 + 4 = 94.
  const std::string text = "&File &&Save&";
  TextLayout layout = LayoutText(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()), 0,
                                 200, 0, StubAdvance);
  ASSERT_EQ(layout.chars.size(), 10u);
  std::vector<bool> underlined(10, false);
  // Only the "F" is marked; the doubled "&" yields a plain character without an underline.
  underlined[0] = true;
  EXPECT_EQ(layout.underlined, underlined);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].source_end, static_cast<int>(text.size()));
  EXPECT_EQ(layout.widest, 94);
}

TEST(TextLayout, TabsStopAtMultiplesOfTheirDistance) {
  using namespace win;
  // "a" ends at 10, the tab moves on to 32 and "b" ends at 42.
  EXPECT_EQ(Lay("a\tb", DT_EXPANDTABS | DT_NOPREFIX, 200, 32), (std::vector<Line>{{"a\tb", 42}}));
  EXPECT_EQ(Lay("\t\tb", DT_EXPANDTABS | DT_NOPREFIX, 200, 32), (std::vector<Line>{{"\t\tb", 74}}));
  // A tab that lands on a stop goes on to the next one.
  EXPECT_EQ(Lay("aaa\tb", DT_EXPANDTABS | DT_NOPREFIX, 200, 30), (std::vector<Line>{{"aaa\tb", 70}}));
  // Without expansion a tab is an ordinary character.
  EXPECT_EQ(Lay("a\tb", DT_NOPREFIX, 200, 0), (std::vector<Line>{{"a\tb", 30}}));
  const std::string text = "ab\tc";
  TextLayout layout = LayoutText(reinterpret_cast<const std::uint8_t*>(text.data()), 4, DT_EXPANDTABS, 200, 32,
                                 StubAdvance);
  // Four characters give five positions: the last one is the right edge of the line.
  EXPECT_EQ(LinePositions(layout, layout.lines[0], 32, StubAdvance), (std::vector<int>{0, 10, 20, 32, 42}));
}

}  // namespace
