// The STATIC class: clicks with and without SS_NOTIFY, its colour request, and each type as it is
// drawn (pixel probes and a golden image).
#include "platform/base/clock.h"
#include "platform/controls/tests/control_test_support.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/painting.h"
#include "platform/window/window_text.h"

namespace platform::testing {
namespace {

using namespace win;

// A COLORREF holds red in its low byte, while the images hold it in the high one, so red and blue
// change places: RGB(1, 2, 3) is 0x030201 and comes out as 0x010203.
std::uint32_t Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
std::uint32_t Sys(int index) { return Rgb(GetSysColor(index)); }

class Static : public ControlTest {
 protected:
  HWND Make(const char* name, DWORD style, const char* text = "Label", int width = 80, int height = 24) {
    return Control("STATIC", name, style, text, 10, 10, width, height, 100);
  }
  // UpdateWindow makes the pending paint happen at once; without it the pixels could be read
  // before the static has drawn itself.
  static Image Drawn(HWND s) {
    UpdateWindow(s);
    return ReadWindow(s);
  }
  // Rows lie one after another, so (20, 15) in an image 40 wide is element 620. There is no range
  // check: x and y must lie inside the image.
  static std::uint32_t At(const Image& image, int x, int y) {
    return image.rgb[static_cast<std::size_t>(y) * image.width + x];
  }
  // The rows holding any pixel of the colour.
  static int RowsWith(const Image& image, std::uint32_t colour) {
    int rows = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (At(image, x, y) == colour) {
          ++rows;
          // One hit settles the row; going on would count pixels rather than rows.
          break;
        }
      }
    }
    return rows;
  }
};

TEST_F(Static, ANotifyingStaticTellsClicksAndDoubleClicks) {
  ScopedManualClock clock;
  HWND s = Make("S", SS_NOTIFY);
  ClickAt(s);
  // The manual clock puts the second press 100 ms after the first, inside the double-click time,
  // however slowly the test itself runs.
  clock.Advance(100);
  ClickAt(s);
  ExpectSequence(Commands(), {Note("S", STN_CLICKED), Note("S", STN_DBLCLK)});
}

TEST_F(Static, WithoutNotifyTheMouseGoesThroughToTheParent) {
  HWND s = Make("S", SS_LEFT);
  ClickAt(s);
  // Taken once and filtered twice, because Take hands over what has been recorded and a second
  // call would not see these messages again.
  auto records = rec().Take();
  EXPECT_TRUE(Only(records, {WM_COMMAND}).empty());
  auto downs = Only(records, {WM_LBUTTONDOWN});
  // Stops the test here if the count is wrong, since the next line reads the first element.
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, parent_);
}

TEST_F(Static, LabelsAskForStaticColoursAndShapesDoNot) {
  HWND label = Make("label", SS_CENTER);
  HWND frame = Control("STATIC", "frame", SS_BLACKFRAME, "", 10, 50, 40, 40, 101);
  // Drops whatever creating the two windows recorded, so that the requests below come from the two
  // updates.
  rec().Take();
  UpdateWindow(label);
  UpdateWindow(frame);
  // Both windows have been updated, so a single record, from the label, also shows that the frame
  // asked for nothing. The button message is in the filter so that a request sent under the wrong
  // message would fail too.
  ExpectSequence(Only(rec().Take(), {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN}),
                 {{"P", WM_CTLCOLORSTATIC, kSent, kAny, W("label")}});
}

TEST_F(Static, FramesRectanglesAndEtchedLinesInTheSystemColours) {
  struct Case {
    const char* name;
    DWORD style;
    std::uint32_t edge, inside;  // at (0, 0) and at the centre; 0x1000000 for "not this colour"
  };
  // One above the largest 24-bit colour, so it cannot equal a value that Rgb returns. It selects
  // the check for the marker colour instead of being compared with a pixel.
  const std::uint32_t kNotEdge = 0x1000000;
  const Case cases[] = {
      {"black rect", SS_BLACKRECT, Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME)},
      {"grey rect", SS_GRAYRECT, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW)},
      {"white rect", SS_WHITERECT, Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)},
      {"black frame", SS_BLACKFRAME, Sys(COLOR_WINDOWFRAME), kNotEdge},
      {"grey frame", SS_GRAYFRAME, Sys(COLOR_BTNSHADOW), kNotEdge},
      {"white frame", SS_WHITEFRAME, Sys(COLOR_WINDOW), kNotEdge},
      {"etched frame", SS_ETCHEDFRAME, Sys(COLOR_BTNSHADOW), kNotEdge},
      {"etched line", SS_ETCHEDHORZ, Sys(COLOR_BTNSHADOW), kNotEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The parent's area below is painted a colour no static uses.
    HDC dc = GetDC(parent_);
    HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
    RECT all{0, 0, 320, 240};
    FillRect(dc, &all, marker);
    DeleteObject(marker);
    ReleaseDC(parent_, dc);
    // The size of 40 x 30 puts the centre probe at (20, 15). The empty text keeps glyphs out of
    // the probes.
    HWND s = Make(c.name, c.style, "", 40, 30);
    const Image image = Drawn(s);
    EXPECT_EQ(At(image, 0, 0), c.edge);
    if (c.inside == kNotEdge) {
      EXPECT_EQ(At(image, 20, 15), 0x010203u);  // the inside is left alone
    } else {
      EXPECT_EQ(At(image, 20, 15), c.inside);
    }
    // Each case uses the same place, so the window has to go before the marker is painted for the
    // next one.
    DestroyWindow(s);
  }
}

TEST_F(Static, TextWrapsByWordsExceptForSimpleAndNoWordWrap) {
  struct Case {
    const char* name;
    DWORD style;
    bool wraps;
  } cases[] = {{"left", SS_LEFT, true},
               {"centre", SS_CENTER, true},
               {"right", SS_RIGHT, true},
               {"no word wrap", SS_LEFTNOWORDWRAP, false},
               {"simple", SS_SIMPLE, false}};
  const std::uint32_t ink = Sys(COLOR_WINDOWTEXT);
  int one_line = 0;
  {
    // At 300 pixels the four words fit on one line, which gives the number of ink rows that a line
    // of this text takes.
    HWND wide = Make("wide", SS_LEFT, "word word word word", 300, 60);
    one_line = RowsWith(Drawn(wide), ink);
    DestroyWindow(wide);
  }
  // With no ink at all the cases that do not wrap would compare 0 with 0 and pass without having
  // shown anything.
  ASSERT_GT(one_line, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND s = Make(c.name, c.style, "word word word word", 60, 60);
    // Wrapped lines add rows of their own. An unwrapped line is cut at 60 pixels, but the same
    // word is repeated, so losing the later ones does not change the count.
    const int rows = RowsWith(Drawn(s), ink);
    if (c.wraps) {
      EXPECT_GT(rows, one_line);
    } else {
      EXPECT_EQ(rows, one_line);
    }
    DestroyWindow(s);
  }
}

TEST_F(Static, AnAmpersandUnderlinesTheNextLetterUnlessNoPrefix) {
  // With the prefix the '&' is not drawn and the letter gets a line below it: one more ink row
  // at the bottom than the plain letter has.
  const std::uint32_t ink = Sys(COLOR_WINDOWTEXT);
  // The letter x has nothing below the baseline, so an underline has to add a row instead of
  // sharing one with the glyph.
  HWND plain = Make("plain", SS_LEFT, "x");
  const int x_rows = RowsWith(Drawn(plain), ink);
  HWND prefixed = Make("prefixed", SS_LEFT, "&x");
  HWND literal = Make("literal", SS_LEFT | SS_NOPREFIX, "&x");
  const Image with_prefix = Drawn(prefixed);
  const Image without = Drawn(literal);
  EXPECT_GT(RowsWith(with_prefix, ink), x_rows);
  // The literal text shows the '&' as a glyph and has no underline, so the two pictures must
  // differ.
  EXPECT_NE(with_prefix, without);
}

TEST_F(Static, EveryTypeAsDrawn) {
  struct Item {
    DWORD style;
    const char* text;
  } items[] = {
      {SS_LEFT, "Left aligned text that wraps"},
      {SS_CENTER, "Centred text that wraps"},
      {SS_RIGHT, "Right aligned text"},
      {SS_LEFTNOWORDWRAP, "No word wrap at all here"},
      {SS_SIMPLE, "Simple &label"},
      {SS_LEFT | SS_NOPREFIX, "No &prefix"},
      {SS_LEFT | SS_SUNKEN, "Sunken"},
      {SS_BLACKRECT, ""},
      {SS_GRAYRECT, ""},
      {SS_WHITERECT, ""},
      {SS_BLACKFRAME, ""},
      {SS_GRAYFRAME, ""},
      {SS_WHITEFRAME, ""},
      {SS_ETCHEDFRAME, ""},
      {SS_ETCHEDHORZ, ""},
      {SS_ETCHEDVERT, ""},
  };
  int i = 0;
  for (const Item& item : items) {
    // Four to a row: item 5 is column 1, row 1 and goes to x 84, y 62. The sixteen items fill four
    // rows, and the last cell ends at 310, 222.
    const int column = i % 4, row = i / 4;
    Control("STATIC", item.text, item.style, item.text, 6 + column * 78, 6 + row * 56, 70, 48, 10 + i);
    ++i;
  }
  // Invalidates the parent with its background, and the pump then lets the parent and the statics
  // paint before the picture is taken.
  InvalidateRect(parent_, nullptr, TRUE);
  Pump();
  EXPECT_TRUE(MatchesGolden("statics", ReadWindow(parent_)));
}

}  // namespace
}  // namespace platform::testing
