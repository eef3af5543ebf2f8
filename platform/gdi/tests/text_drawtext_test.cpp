// DrawTextExA: the rectangles DT_CALCRECT answers and the heights drawn, with a fixed-pitch font
// whose advances make the expected values plain arithmetic; then a golden image of drawn text.
#include <gtest/gtest.h>

#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/gdi/tests/font_test_support.h"
#include "platform/gdi/tests/text_test_support.h"

namespace {

using namespace win;
using font_test::LogFont;

// Sets up a 32-bit DIB with a fixed-pitch font and measures that font in the DC, so the tests can
// state what they expect in advances and line heights instead of fixed pixel counts.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here skips the test body, but TearDown still runs, with font_ and previous_ null.
    ASSERT_TRUE(dib_.ok());
    LOGFONTA log = LogFont("Courier New", -13);
    font_ = CreateFontIndirectA(&log);
    previous_ = SelectObject(dib_.dc(), font_);
    SIZE size;
    GetTextExtentPoint32A(dib_.dc(), "x", 1, &size);
    // One letter is enough, since every character of a fixed-pitch font has the same advance.
    a_ = size.cx;
    TEXTMETRICA tm;
    GetTextMetricsA(dib_.dc(), &tm);
    h_ = tm.tmHeight;
    // Kept apart from a_ because tab stops are counted in average character widths, while text
    // moves on by its advances.
    ave_ = tm.tmAveCharWidth;
  }
  // The font is deselected first, so that DeleteObject can free it at once. dib_ is a member and
  // outlives this call, so its DC is still valid.
  void TearDown() override {
    SelectObject(dib_.dc(), previous_);
    DeleteObject(font_);
  }

  struct Calc {
    int answer;
    RECT rect;
    UINT length;
  };
  // Runs one DT_CALCRECT call. The rectangle starts at (10, 20) rather than at the origin, so a
  // result that loses its left or top shows up, and it is 1000 high so that height is no limit.
  // Width and margins are in pixels; tab is passed in every call but counts only with DT_TABSTOP.
  Calc Measure(const std::string& text, UINT format, int width, int tab = 8, int left = 0, int right = 0) {
    RECT rect = {10, 20, 10 + width, 20 + 1000};
    DRAWTEXTPARAMS params = {sizeof(DRAWTEXTPARAMS), tab, left, right, 0};
    Calc c;
    c.answer = DrawTextExA(dib_.dc(), text.data(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT, &params);
    c.rect = rect;
    c.length = params.uiLengthDrawn;
    return c;
  }

  text_test::Dib dib_{300, 200, 32};
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  int a_ = 0;    // every character's advance
  int h_ = 0;    // tmHeight
  int ave_ = 0;  // tmAveCharWidth
};

TEST_F(DrawTextTest, CalculatedRectanglesAndAnswers) {
  // With an advance of 0 most of the expected widths would shrink to 0 and the table would prove
  // little.
  ASSERT_GT(a_, 0);
  struct Case {
    const char* what;
    std::string text;
    UINT format;
    int width;      // of the rectangle, in characters
    int tab;        // DRAWTEXTPARAMS tab length
    int margins[2];
    int right;      // expected right - left, in pixels
    int lines;
  };
  const int a = a_;
  const UINT wrap = DT_WORDBREAK | DT_NOPREFIX;
  // Some rows worked through: at 8 characters "aaa bbb" fits and "ccc" wraps; the blank at the
  // break isn't counted, so the width is 7 and not 8. At 4, DT_EDITCONTROL cuts the long word into
  // "abcd", "efgh" and "ij", and "kl" makes the fourth line. In the row with a right margin of one
  // character, 7 - 1 = 6 characters are left, so "aaa bbb" needs two lines, and the margin is
  // added to the width again.
  const Case cases[] = {
      {"one line", "Hello", DT_SINGLELINE | DT_NOPREFIX, 20, 8, {0, 0}, 5 * a, 1},
      {"word break", "aaa bbb ccc", wrap, 8, 8, {0, 0}, 7 * a, 2},
      {"long word runs on", "abcdefghij kl", wrap, 4, 8, {0, 0}, 10 * a, 2},
      {"long word cut", "abcdefghij kl", wrap | DT_EDITCONTROL, 4, 8, {0, 0}, 4 * a, 4},
      {"CR LF, CR and LF", "ab\r\ncd\ref\ng", DT_NOPREFIX, 20, 8, {0, 0}, 2 * a, 4},
      {"margins", "Hello", DT_SINGLELINE | DT_NOPREFIX, 20, 8, {3, 5}, 3 + 5 * a + 5, 1},
      {"margins narrow the wrap", "aaa bbb", wrap, 7, 8, {0, a}, 3 * a + a, 2},
      {"prefix taken out", "&File", DT_SINGLELINE, 20, 8, {0, 0}, 4 * a, 1},
      {"double prefix", "a&&b", DT_SINGLELINE, 20, 8, {0, 0}, 3 * a, 1},
      {"prefix kept", "&File", DT_SINGLELINE | DT_NOPREFIX, 20, 8, {0, 0}, 5 * a, 1},
      {"tab length 4", "a\tb", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP, 40, 4, {0, 0}, 4 * ave_ + a, 1},
      {"tab length 8", "a\tb", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP, 40, 8, {0, 0}, 8 * ave_ + a, 1},
      {"tab length 0 counts as 8", "a\tb", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP, 40, 0, {0, 0}, 8 * ave_ + a, 1},
      {"tab length below 0 counts as 8", "a\tb", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP, 40, -3, {0, 0},
       8 * ave_ + a, 1},
      {"tabs without DT_TABSTOP stop every 8", "a\tb", DT_SINGLELINE | DT_EXPANDTABS, 40, 4, {0, 0}, 8 * ave_ + a, 1},
      {"tab stops count from the left margin", "a\tb", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP, 40, 4, {7, 0},
       7 + 4 * ave_ + a, 1},
      {"empty text", "", DT_NOPREFIX, 20, 8, {0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table gives the width in characters and the margins in pixels, so only the width is
    // multiplied.
    Calc got = Measure(c.text, c.format, c.width * a, c.tab, c.margins[0], c.margins[1]);
    EXPECT_EQ(got.answer, c.lines * h_);
    EXPECT_EQ(got.rect.left, 10);
    EXPECT_EQ(got.rect.top, 20);
    EXPECT_EQ(got.rect.right - got.rect.left, c.right);
    EXPECT_EQ(got.rect.bottom - got.rect.top, c.lines * h_);
    // The length counts the bytes of the source text, including prefixes, tabs and line ends that
    // leave no glyph of their own.
    EXPECT_EQ(got.length, c.text.size());
  }
}

TEST_F(DrawTextTest, VerticalAlignmentsAnswerTheBottomOfTheText) {
  SetBkMode(dib_.dc(), TRANSPARENT);
  struct Case {
    UINT format;
    int answer;
  };
  const Case cases[] = {
      {DT_SINGLELINE | DT_TOP, h_},
      {DT_SINGLELINE | DT_VCENTER, (100 - h_) / 2 + h_},
      {DT_SINGLELINE | DT_BOTTOM, 100},
      // Without DT_SINGLELINE the two are not used.
      {DT_VCENTER, h_},
      {DT_BOTTOM, h_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    RECT rect = {0, 0, 200, 100};
    EXPECT_EQ(DrawTextA(dib_.dc(), "Line", 4, &rect, c.format), c.answer);
    EXPECT_EQ(rect.bottom, 100);  // drawing leaves the rectangle as it is
  }
}

TEST_F(DrawTextTest, EditControlsLeaveOutAPartlyVisibleLastLine) {
  SetBkMode(dib_.dc(), TRANSPARENT);
  const std::string text = "aa\nbb\ncc";
  // Room for two and a half lines, so the third is only partly visible.
  RECT rect = {0, 0, 200, h_ * 5 / 2};
  DRAWTEXTPARAMS params = {sizeof(DRAWTEXTPARAMS), 8, 0, 0, 0};
  // A count of -1 means the text ends at its 0. Only the two whole lines count towards the height.
  EXPECT_EQ(DrawTextExA(dib_.dc(), text.data(), -1, &rect, DT_EDITCONTROL, &params), 2 * h_);
  EXPECT_EQ(params.uiLengthDrawn, 6u);  // "aa\nbb\n"
  // Without DT_EDITCONTROL the last line is drawn and clipped.
  EXPECT_EQ(DrawTextExA(dib_.dc(), text.data(), -1, &rect, 0, &params), 3 * h_);
  EXPECT_EQ(params.uiLengthDrawn, text.size());
  // A wrong structure size is refused.
  params.cbSize = 12;
  EXPECT_EQ(DrawTextExA(dib_.dc(), text.data(), -1, &rect, 0, &params), 0);
}

TEST_F(DrawTextTest, DrawTextTakesTheTabLengthFromTheFormat) {
  // The high byte of the format's low word is the tab length (so DT_CALCRECT, DT_NOCLIP and
  // DT_NOPREFIX cannot go with it).
  RECT rect = {0, 0, 400, 100};
  // DT_TABSTOP is what turns the high byte into a tab length: 2 << 8 is 0x200, which by itself
  // would be DT_EXTERNALLEADING.
  const UINT format = DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP;
  dib_.Fill(0xFFFFFF);
  EXPECT_EQ(DrawTextA(dib_.dc(), "a\tb", 3, &rect, format | (2 << 8)), h_);
  const std::vector<std::uint32_t> drawn = dib_.Pixels();
  // Cleared before each drawing, so that a comparison sees the pixels of one call only.
  dib_.Fill(0xFFFFFF);
  DRAWTEXTPARAMS params = {sizeof(DRAWTEXTPARAMS), 2, 0, 0, 0};
  EXPECT_EQ(DrawTextExA(dib_.dc(), "a\tb", 3, &rect, format, &params), h_);
  EXPECT_EQ(dib_.Pixels(), drawn);
  dib_.Fill(0xFFFFFF);
  params.iTabLength = 3;
  DrawTextExA(dib_.dc(), "a\tb", 3, &rect, format, &params);
  // The counter-check: if the tab length were ignored, the two drawings above would be equal as
  // well.
  EXPECT_NE(dib_.Pixels(), drawn);
}

TEST(DrawTextDrawing, MatchesItsGoldenImage) {
  text_test::Dib dib(360, 200, 32);
  dib.Fill(0xFFFFFF);
  HDC dc = dib.dc();
  LOGFONTA log = LogFont("Arial", -15);
  HFONT font = CreateFontIndirectA(&log);
  HGDIOBJ previous = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  HBRUSH frame = CreateSolidBrush(RGB(255, 0, 0));
  // Draws a one-pixel red frame just outside the rectangle and hands the rectangle back unchanged.
  // FillRect leaves out right and bottom edges, so for {5, 5, 115, 95} the top edge covers x 4 to
  // 115 at y 4. The frame comes before the text, so text that leaves its rectangle is drawn over
  // it and shows in the image.
  auto framed = [&](RECT r) {
    RECT edges[4] = {{r.left - 1, r.top - 1, r.right + 1, r.top}, {r.left - 1, r.bottom, r.right + 1, r.bottom + 1},
                     {r.left - 1, r.top, r.left, r.bottom}, {r.right, r.top, r.right + 1, r.bottom}};
    for (RECT& e : edges) FillRect(dc, &e, frame);
    return r;
  };
  RECT wrapped = framed({5, 5, 115, 95});
  DrawTextA(dc, "Words wrap after the last blank that fits, a verylongwordthatrunson is clipped", -1, &wrapped,
            DT_WORDBREAK);
  RECT centred = framed({125, 5, 235, 45});
  // Each line is centred by itself, and the prefix underlines the C.
  DrawTextA(dc, "&Centred\nSecond line", -1, &centred, DT_CENTER);
  RECT right = framed({245, 5, 355, 45});
  // "&&" draws one ampersand and "&p" an underlined p. DT_BOTTOM counts here only because
  // DT_SINGLELINE is set.
  DrawTextA(dc, "Right && &prefix", -1, &right, DT_RIGHT | DT_SINGLELINE | DT_BOTTOM);
  RECT cut = framed({125, 55, 235, 95});
  // The counterpart of the first box: DT_EDITCONTROL splits the long word over lines instead of
  // letting it run on.
  DrawTextA(dc, "Edit controls cut averyveryverylongword", -1, &cut, DT_WORDBREAK | DT_EDITCONTROL);
  RECT tabs = framed({5, 110, 235, 130});
  DrawTextA(dc, "Tab\tstops\tat\t8", -1, &tabs, DT_EXPANDTABS | DT_SINGLELINE | DT_NOPREFIX);
  RECT vcentre = framed({245, 55, 355, 95});
  DrawTextA(dc, "Centred vertically", -1, &vcentre, DT_VCENTER | DT_SINGLELINE | DT_CENTER);
  RECT noclip = framed({5, 145, 60, 160});
  // From here on the background is filled in a light colour, which shows how far each text
  // reaches. The two boxes are the same size and differ in DT_NOCLIP: the first text may run past
  // its frame, the second is cut at it.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(200, 230, 255));
  DrawTextA(dc, "No clip, opaque", -1, &noclip, DT_NOCLIP | DT_SINGLELINE);
  RECT clipped = framed({125, 145, 180, 160});
  DrawTextA(dc, "Clipped, opaque", -1, &clipped, DT_SINGLELINE);
  // The font has to leave the DC before it is deleted. The pixels are read from the DIB and need
  // neither font nor brush.
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteObject(frame);
  text_test::GoldenResult result = text_test::CompareGolden("drawtext_32", dib.width(), dib.height(), dib.Pixels());
  EXPECT_TRUE(result.ok) << result.message;
}

}  // namespace
