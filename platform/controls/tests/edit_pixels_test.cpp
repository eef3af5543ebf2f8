// Edits as they are drawn, against golden images in the GUI font (no antialiasing, so the images
// match exactly): a single-line, a multi-line and a wrapped control with a selection and the
// focus, one with its scroll bars, and pixel probes of the highlight, the caret and the read-only
// colours, and of what a change redraws.
#include <string>

#include "platform/base/clock.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/tests/control_test_support.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/activation.h"
#include "platform/window/device_context.h"
#include "platform/window/painting.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

class EditPixels : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(controls::RegisterEditClass());
    parent_ = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  }
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  HWND MakeEdit(DWORD style, const char* text, int width, int height, DWORD ex_style = WS_EX_CLIENTEDGE) {
    HWND edit = CreateWindowEx(ex_style, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent_,
                               nullptr, nullptr, nullptr);
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return edit;
  }

  ScopedManualClock clock_;
  HWND parent_ = nullptr;
};

TEST_F(EditPixels, SingleAndMultiLineWithASelection) {
  struct Case {
    const char* golden;
    DWORD style;
    const char* text;
    int width, height;
    long start, end;
  } cases[] = {
      {"edit_single_selection", ES_AUTOHSCROLL, "Hello, world", 140, 24, 7, 12},
      {"edit_multi_selection", ES_MULTILINE, "First line\r\nsecond\tline\r\nthird", 160, 64, 6, 18},
      // Wrapped at its width, the selection running over a soft break.
      {"edit_wrapped_selection", ES_MULTILINE, "Words wrap at the edge of the box\r\nnext", 90, 80, 9, 21},
      // Its frame bars: the vertical one scrolled to the caret on the last line, the other greyed.
      {"edit_scroll_bars", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL,
       "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix", 100, 70, 29, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    HWND edit = MakeEdit(c.style, c.text, c.width, c.height);
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    Pump();
    const Image image = ReadWindow(edit);
    EXPECT_TRUE(MatchesGolden(c.golden, image));
    DestroyWindow(edit);
  }
}

TEST_F(EditPixels, HighlightCaretAndReadOnlyColours) {
  HWND edit = MakeEdit(ES_AUTOHSCROLL, "WWWW", 100, 24, 0);
  auto pixel = [&](int x, int y) {
    Pump();
    HDC dc = GetDC(edit);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(edit, dc);
    return c;
  };
  // Without the focus neither selection nor caret shows.
  SendMessage(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(pixel(90, 5), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_WINDOW));
  SetFocus(edit);
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_HIGHLIGHT));
  SendMessage(edit, EM_SETSEL, 0, 0);
  EXPECT_EQ(pixel(1, 5), RGB(0, 0, 0));  // the caret, inverted white
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_WINDOW));
  // ES_NOHIDESEL keeps the selection without the focus.
  SetWindowLong(edit, GWL_STYLE, GetWindowLong(edit, GWL_STYLE) | ES_NOHIDESEL);
  SendMessage(edit, EM_SETSEL, 0, -1);
  SetFocus(parent_);
  EXPECT_EQ(pixel(2, 2), GetSysColor(COLOR_HIGHLIGHT));
  // Read-only and disabled controls take the static colours.
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  InvalidateRect(edit, nullptr, TRUE);
  EXPECT_EQ(pixel(90, 5), GetSysColor(COLOR_BTNFACE));
}

// A change redraws the rows it touched: a mark put on a lower row survives typing that keeps the
// rows where they were, and goes when the typing pushes a word down and the rows below move.
TEST_F(EditPixels, AChangeRedrawsOnlyTheRowsItTouched) {
  TEXTMETRICA tm{};
  SIZE fits{};
  HDC screen = GetDC(parent_);
  HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsA(screen, &tm);
  GetTextExtentPoint32A(screen, "xxabc def ghi", 13, &fits);  // room for one x more, not for nine
  SelectObject(screen, old);
  ReleaseDC(parent_, screen);
  HWND edit = MakeEdit(ES_MULTILINE, "abc def ghi\r\nsecond\r\nthird\r\nfourth", 2 + fits.cx, 100, 0);
  SetFocus(edit);
  Pump();
  HDC dc = GetDC(edit);
  const int below = 1 + 3 * tm.tmHeight + tm.tmHeight / 2;  // inside the fourth row
  const int rows = static_cast<int>(SendMessage(edit, EM_GETLINECOUNT, 0, 0));
  auto mark = [&] {
    SetPixel(dc, 3, below, RGB(255, 0, 0));
    return GetPixel(dc, 3, below) == RGB(255, 0, 0);
  };
  ASSERT_TRUE(mark());
  SendMessage(edit, EM_SETSEL, 0, 0);
  SendMessage(edit, WM_CHAR, 'x', 1);
  Pump();
  EXPECT_EQ(GetPixel(dc, 3, below), RGB(255, 0, 0));
  ASSERT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), rows);
  for (char c : std::string("xxxxxxxx")) SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  Pump();
  ASSERT_GT(SendMessage(edit, EM_GETLINECOUNT, 0, 0), rows);
  EXPECT_NE(GetPixel(dc, 3, below), RGB(255, 0, 0));
  ReleaseDC(edit, dc);
}

}  // namespace
}  // namespace platform::testing
