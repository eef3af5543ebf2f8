// The markup parser, the entity table and the line splitter, without a surface.
#include "graphics/markup_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the tokens of a whole text. A new token is made for each call, so attributes cannot
// carry over from the one before. The height is the current font height, against which relative
// sizes are worked out.
std::vector<MarkupToken> Tokens(std::string_view text, std::int32_t height = -16) {
  std::vector<MarkupToken> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    MarkupToken token;
    const std::size_t before = pos;
    NextMarkupToken(text, &pos, height, &token);
    // Each call must consume at least one character, because the loop ends when pos reaches the
    // end of the text.
    EXPECT_GT(pos, before);
    out.push_back(token);
  }
  return out;
}

TEST(MarkupTokens, EveryTagAndItsClosingFormInEitherCase) {
  // A closing tag has the code of its opening tag plus 0x1000, so TT is 10 and /TT is 0x100A.
  // Aliases such as B and STRONG share one code.
  const struct {
    const char* name;
    std::uint32_t type;
  } cases[] = {{"U", 3},       {"B", 4},      {"STRONG", 4}, {"I", 5},      {"EM", 5},      {"STRIKE", 6},
               {"TT", 10},     {"SMALL", 11}, {"BIG", 12},   {"SUP", 13},   {"SUB", 14},    {"/U", 0x1003},
               {"/B", 0x1004}, {"/STRONG", 0x1004}, {"/I", 0x1005}, {"/EM", 0x1005}, {"/STRIKE", 0x1006},
               {"/FONT", 0x1009}, {"/TT", 0x100A}, {"/SMALL", 0x100B}, {"/BIG", 0x100C}, {"/SUP", 0x100D},
               {"/SUB", 0x100E}, {"FONT", 9}};
  for (const auto& c : cases) {
    for (bool lower : {false, true}) {
      std::string name = c.name;
      if (lower)
        for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      // The trailing x shows that the tag ends exactly at its ">" and takes nothing from the text
      // behind it.
      const auto tokens = Tokens("<" + name + ">x");
      ASSERT_EQ(tokens.size(), 2u) << name;
      EXPECT_EQ(tokens[0].type, c.type) << name;
      EXPECT_EQ(tokens[1].type, kTokenText);
      EXPECT_EQ(tokens[1].text, "x");
    }
  }
}

TEST(MarkupTokens, FontAttributes) {
  // Attribute flags are combined with the tag code 9. Colours are written red first, while
  // COLORREF keeps red in the low byte, so FF8000 becomes 0x0080FF. Sizes are negative heights:
  // with the default -16, +4 gives -20 and -6 gives -10. A relative size that leaves nothing, such
  // as -16, is dropped along with its flag, as are unreadable colours, but the tag stays a font
  // token. Faces come back in upper case.
  const struct {
    const char* text;
    std::uint32_t type;
    std::int32_t size;
    win::COLORREF colour;
    const char* face;
  } cases[] = {
      {"<FONT COLOR=#FF8000>", 9 | kTokenHasColour, 0, 0x0080FF, ""},
      {"<font color=ff8000>", 9 | kTokenHasColour, 0, 0x0080FF, ""},
      {"<FONT COLOR=\"red\">", 9, 0, 0, ""},
      {"<FONT COLOR=#12>", 9, 0, 0, ""},
      {"<FONT SIZE=20>", 9 | kTokenHasSize, -20, 0, ""},
      {"<FONT SIZE=+4>", 9 | kTokenHasSize, -20, 0, ""},
      {"<FONT SIZE=-6>", 9 | kTokenHasSize, -10, 0, ""},
      {"<FONT SIZE=-16>", 9, 0, 0, ""},
      {"<FONT SIZE=-30>", 9, 0, 0, ""},
      {"<FONT FACE=\"Times New Roman\" SIZE=12>", 9 | kTokenHasFace | kTokenHasSize, -12, 0, "TIMES NEW ROMAN"},
      {"<FONT X=1 FACE=Arial>", 9 | kTokenHasFace, 0, 0, "ARIAL"},
      {"<FONT>", 9, 0, 0, ""},
  };
  for (const auto& c : cases) {
    const auto tokens = Tokens(c.text);
    ASSERT_EQ(tokens.size(), 1u) << c.text;
    EXPECT_EQ(tokens[0].type, c.type) << c.text;
    EXPECT_EQ(tokens[0].size, c.size) << c.text;
    EXPECT_EQ(tokens[0].colour, c.colour) << c.text;
    EXPECT_EQ(tokens[0].face, c.face) << c.text;
  }
}

TEST(MarkupTokens, MalformedAndUnknownTags) {
  // An unknown name alone is dropped; with an attribute it is text from its "<".
  auto t = Tokens("a<BLINK>b");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1].type, kTokenNothing);
  EXPECT_EQ(t[2].text, "b");
  t = Tokens("a<BLINK x=1>b<B>c");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1].type, kTokenText);
  // The text token does not stop at the ">" but runs on to the next tag, taking the b with it.
  EXPECT_EQ(t[1].text, "<BLINK x=1>b");
  EXPECT_EQ(t[2].type, kTokenBold);
  // Tags left open at the end of the text.
  t = Tokens("x<B");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].text, "<B");
  t = Tokens("<FONT COLOR=#FF0000");
  ASSERT_EQ(t.size(), 1u);
  // The colour was complete before the text ran out, yet its flag must not show: the type is
  // compared whole, without a mask.
  EXPECT_EQ(t[0].type, kTokenText);
  EXPECT_EQ(t[0].text, "<FONT COLOR=#FF0000");
  // An empty value ends the attribute list: the tag is then text unless ">" follows.
  t = Tokens("<FONT FACE=>z");
  ASSERT_EQ(t.size(), 2u);
  // The empty face sets no flag, so the bare code 9 remains.
  EXPECT_EQ(t[0].type, 9u);
  t = Tokens("<FONT FACE=\"\" SIZE=3>z");
  // Here SIZE follows the empty value instead of ">", so the whole tag falls back to text.
  EXPECT_EQ(t[0].type, kTokenText);
}

TEST(MarkupEntities, TableRowsAndOrder) {
  const auto& table = MarkupEntityTable();
  ASSERT_EQ(table.size(), 297u);
  // Row order matters because decoded output can be decoded again by a later row: "&amp;lt;" turns
  // into "&lt;" and then "<". Rows are not in numeric order, as 34 comes before 33.
  EXPECT_STREQ(table[0].entity, "&#09;");
  EXPECT_STREQ(table[4].entity, "&#34;");
  EXPECT_STREQ(table[5].entity, "&quot;");
  EXPECT_STREQ(table[6].entity, "&#33;");
  EXPECT_STREQ(table.back().entity, "&yuml;");
  // Entities match by exact spelling, so "&#09;" is a tab while "&#9;" stays as it is. Both forms
  // of the non-breaking space decode to nothing. Since "&lt;B&gt;" yields "<B>", decoding must
  // come after tags are split off, or escaped text would turn into markup.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a&#09;b", "a\tb"},         {"a&#9;b", "a&#9;b"},     {"&not;", "\xAC"},
      {"&#92;", "\\"},             {"&amp;amp;", "&"},       {"&amp;lt;", "<"},
      {"x&nbsp;y&#160;z", "xyz"},  {"&brkbar;&die;&hibar;", "\xA6\xA8\xAF"},
      {"&#10;&#13;", "\n\r"},      {"&lt;B&gt;", "<B>"},     {"&unknown; &", "&unknown; &"},
      {"&#38;#65;", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeMarkupEntities(c.in), c.out) << c.in;
}

TEST(MarkupLines, SplittingWithFixedAdvances) {
  // Every character 10 pixels wide; tags count nothing.
  auto measure = [](std::string_view line) -> std::int64_t {
    std::int64_t w = 0;
    std::size_t pos = 0;
    MarkupToken token;
    while (pos < line.size()) {
      NextMarkupToken(line, &pos, -16, &token);
      // The mask strips attribute flags before the comparison. Widths use the decoded text, so an
      // entity counts as what it is drawn as.
      if ((token.type & kTokenCodeMask) == kTokenText) w += 10 * static_cast<std::int64_t>(DecodeMarkupEntities(token.text).size());
    }
    return w;
  };
  auto advance = [](unsigned char) { return 10; };
  using Lines = std::vector<std::string>;
  // The first line is 70 pixels without its last blank and 80 with it; the blank may hang over the
  // width of 75. With wrapping off, the same text stays whole.
  EXPECT_EQ(SplitMarkupLines("aaa bbb ccc", true, 0, 75, measure, advance), (Lines{"aaa bbb ", "ccc"}));
  EXPECT_EQ(SplitMarkupLines("aaa bbb ccc", false, 0, 75, measure, advance), (Lines{"aaa bbb ccc"}));
  // A word wider than the line is broken between characters, and four characters fill the 40
  // pixels exactly.
  EXPECT_EQ(SplitMarkupLines("abcdefghij", true, 0, 40, measure, advance), (Lines{"abcd", "efgh", "ij"}));
  // While the closing tag is still open, "aaa</B" counts six characters, or 60 pixels, which just
  // fits. At a width of 50 it does not, and the tag is cut after "</".
  EXPECT_EQ(SplitMarkupLines("<B>aaa</B> <B>bbb</B>", true, 0, 60, measure, advance),
            (Lines{"<B>aaa</B> ", "<B>bbb</B>"}));
  // A tag being typed measures as text while it is incomplete, so a narrow line may cut it.
  EXPECT_EQ(SplitMarkupLines("<B>aaa</B> <B>bbb</B>", true, 0, 50, measure, advance),
            (Lines{"<B>aaa</", "B> ", "<B>bbb</", "B>"}));
  // At the cursor: the first line starts at x, a word that does not fit leaves a line of blanks.
  EXPECT_EQ(SplitMarkupLines("ab", true, 45, 50, measure, advance), (Lines{std::string(50, ' '), "ab"}));
  // Empty text gives no lines at all, not one empty line.
  EXPECT_EQ(SplitMarkupLines("", true, 0, 50, measure, advance), Lines{});
}

}  // namespace
