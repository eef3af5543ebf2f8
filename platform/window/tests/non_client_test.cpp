// The non-client area: frame sizes per style, WM_NCCALCSIZE, hit testing and the frame's colours.
#include <string>

#include "platform/gdi/system_colours.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/non_client.h"
#include "platform/window/system_metrics.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Checks the frame from three sides: the sizes it takes from the window, the part a hit test names
// at a point, and the pixels painted for it. Sizes are compared both with AdjustWindowRectEx and
// with the client area a real window ends up with. Colours are read from the window's store, whose
// coordinates start at the outer corner of the frame, while hit tests take screen coordinates. Sys
// turns a system colour into the store's byte order so that the two can be compared.
class NonClient : public WindowTest {
 protected:
  // Swaps red and blue: the COLORREF 0x332211, red 0x11 in the low byte, becomes 0x112233.
  static std::uint32_t Rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
  static std::uint32_t Sys(int index) { return Rgb(GetSysColor(index)); }
  static std::uint32_t StorePixel(HWND w, int x, int y) {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(ReadWindowStore(w, &pixels, &width, &height));
    // Rgb leaves the top byte zero, so this value equals no colour and a point beyond the store
    // fails the comparison. Negative positions are not caught here.
    if (x >= width || y >= height) return 0xFFFFFFFF;
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
  static LRESULT Hit(HWND w, int x, int y) { return SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)); }
};

TEST_F(NonClient, EveryFrameStyleGetsTheClientAreaAdjustWindowRectExPromises) {
  struct Case {
    const char* name;
    DWORD style, ex_style;
    int left, top, right, bottom;  // frame widths AdjustWindowRectEx adds
    // AdjustWindowRectEx leaves scroll bars out, so their room is added when the window is made.
    int scroll_right, scroll_bottom;
  } cases[] = {
      {"popup", WS_POPUP, 0, 0, 0, 0, 0, 0, 0},
      {"thin border", WS_POPUP | WS_BORDER, 0, 1, 1, 1, 1, 0, 0},
      {"dialog frame", WS_POPUP | WS_DLGFRAME, 0, 3, 3, 3, 3, 0, 0},
      {"sizing frame", WS_POPUP | WS_THICKFRAME, 0, 4, 4, 4, 4, 0, 0},
      {"overlapped", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 3, 22, 3, 3, 0, 0},
      {"overlapped window", WS_OVERLAPPEDWINDOW, 0, 4, 23, 4, 4, 0, 0},
      {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 3, 18, 3, 3, 0, 0},
      {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, 2, 2, 2, 2, 0, 0},
      {"static edge", WS_POPUP, WS_EX_STATICEDGE, 1, 1, 1, 1, 0, 0},
      {"modal frame", WS_POPUP | WS_BORDER, WS_EX_DLGMODALFRAME, 3, 3, 3, 3, 0, 0},
      {"caption and client edge", WS_POPUP | WS_CAPTION, WS_EX_CLIENTEDGE, 5, 24, 5, 5, 0, 0},
      {"frame scroll bars", WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 1, 1, 1, 1, 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The client area wanted on the screen, 100 x 80 at 100, 100. Each style must grow it by its
    // frame, and a window of the grown size must give the same area back.
    RECT r{100, 100, 200, 180};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.ex_style));
    EXPECT_EQ(r.left, 100 - c.left);
    EXPECT_EQ(r.top, 100 - c.top);
    EXPECT_EQ(r.right, 200 + c.right);
    EXPECT_EQ(r.bottom, 180 + c.bottom);
    // For "frame scroll bars" the grown rectangle is 102 x 82 and the window 118 x 98; less the
    // border and 16 for each bar, 100 x 80 remain.
    HWND w = Make("W", c.style, r.left, r.top, r.right - r.left + c.scroll_right, r.bottom - r.top + c.scroll_bottom,
                  nullptr, c.ex_style);
    ASSERT_NE(w, nullptr);
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 80);
    // GetClientRect tells only the size, so the place is checked through the origin.
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x, 100);
    EXPECT_EQ(origin.y, 100);
    DestroyWindow(w);
  }
  RECT with_menu{0, 0, 100, 80};
  AdjustWindowRectEx(&with_menu, WS_OVERLAPPEDWINDOW, TRUE, 0);
  EXPECT_EQ(with_menu.top, -(4 + 19 + 19));  // one menu-bar row
}

TEST_F(NonClient, AProcedureAnsweringNcCalcSizeChoosesTheClientArea) {
  // A captioned window that keeps its whole rectangle as client area.
  rec().SetHandler([](HWND, UINT m, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
    if (m != WM_NCCALCSIZE) return std::nullopt;
    // With wparam set, lparam points to NCCALCSIZE_PARAMS, whose first rectangle is the proposed
    // window; otherwise it points to a single RECT. Either way the procedure turns the window
    // rectangle into the client rectangle in place.
    RECT* r = wparam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] : reinterpret_cast<RECT*>(lparam);
    r->top += 5;  // a thin strip only
    // Answering here keeps the default from taking off its own frame, so only the 5 rows are lost:
    // 100 - 5 = 95.
    return 0;
  });
  HWND w = Make("W", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 95);
  // A new size asks the procedure again, and 150 - 5 gives 145.
  SetWindowPos(w, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 145);
  // The default answer comes back with a frame change.
  rec().SetHandler(nullptr);
  // Nothing moves or changes size, so the flag is needed to have the frame worked out again. The
  // default takes 4 + 4 from the width and 4 + 19 + 4 from the height.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 300 - 8);
  EXPECT_EQ(client.bottom, 150 - 27);
}

TEST_F(NonClient, HitTestNamesEveryPartOfTheFrame) {
  // Three kinds of frame: a sizing frame with scroll bars, a fixed dialog frame and a tool window.
  // The corners of the sizing frame reach 18 pixels along each edge, so 101, 117 is still the
  // corner and 101, 118 the left side. The square where the scroll bars meet also counts as the
  // bottom-right corner.
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100, 100, 300, 200);
  HWND d = Make("D", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 500, 100, 200, 100);
  // The small caption has no system menu icon, so a point near its left end is plain caption.
  HWND t = Make("T", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 500, 300, 200, 100, nullptr, WS_EX_TOOLWINDOW);
  struct Case {
    HWND* window;
    int x, y;
    LRESULT hit;
  } cases[] = {
      {&w, 150, 150, HTCLIENT},      {&w, 200, 110, HTCAPTION},       {&w, 110, 112, HTSYSMENU},
      {&w, 385, 113, HTCLOSE},       {&w, 369, 113, HTMAXBUTTON},     {&w, 351, 113, HTMINBUTTON},
      {&w, 341, 113, HTCAPTION},     {&w, 101, 150, HTLEFT},          {&w, 101, 101, HTTOPLEFT},
      {&w, 101, 117, HTTOPLEFT},     {&w, 101, 118, HTLEFT},          {&w, 117, 101, HTTOPLEFT},
      {&w, 118, 101, HTTOP},         {&w, 390, 101, HTTOPRIGHT},      {&w, 399, 200, HTRIGHT},
      {&w, 250, 299, HTBOTTOM},      {&w, 101, 290, HTBOTTOMLEFT},    {&w, 399, 299, HTBOTTOMRIGHT},
      {&w, 385, 150, HTVSCROLL},     {&w, 200, 290, HTHSCROLL},       {&w, 385, 290, HTBOTTOMRIGHT},
      {&w, 50, 50, HTNOWHERE},       {&w, 400, 150, HTNOWHERE},       {&d, 501, 150, HTBORDER},
      {&d, 510, 110, HTSYSMENU},     {&d, 690, 110, HTCLOSE},         {&d, 660, 110, HTCAPTION},
      {&t, 505, 310, HTCAPTION},     {&t, 690, 310, HTCLOSE},         {&t, 600, 350, HTCLIENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(Hit(*c.window, c.x, c.y), c.hit);
  }
}

TEST_F(NonClient, CaptionFollowsTheActivationAndGreysTheButtonsItCannotUse) {
  HWND a = Make("A", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 10, 10, 300, 100);
  ASSERT_EQ(GetActiveWindow(), a);
  // Left of the buttons, right of any text.
  const int caption_x = 3 + 18 + 2 + 150, caption_y = 3 + 4;
  EXPECT_EQ(StorePixel(a, caption_x, caption_y), Sys(COLOR_ACTIVECAPTION));
  EXPECT_EQ(StorePixel(a, 0, 50), Sys(COLOR_3DLIGHT));  // the dialog frame's raised edge
  EXPECT_EQ(StorePixel(a, 299, 50), Sys(COLOR_3DDKSHADOW));
  // The new popup takes the activation, and A's caption must have the inactive colour without any
  // message being pumped here.
  HWND b = Make("B", WS_POPUP | WS_VISIBLE, 400, 400, 50, 50);
  ASSERT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(StorePixel(a, caption_x, caption_y), Sys(COLOR_INACTIVECAPTION));

  // Caption buttons: close cell at the right, maximise (greyed: no box style) and minimise
  // before it. The glyph's first row: the maximise box's top line, the close X's first pixels.
  const nc::Layout l = nc::LayoutFor(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 300, 100, 0);
  ASSERT_TRUE(l.has_max && l.has_min && l.has_close);
  EXPECT_FALSE(l.max_enabled);
  const RECT max_face = nc::ButtonFace(l.max_cell);
  // Centres a glyph of 9 x 8 in a face of 16 x 14, which puts its first pixel 3 to the right and 3
  // down.
  const int gx = max_face.left + (16 - 9) / 2, gy = max_face.top + (14 - 8) / 2;
  EXPECT_EQ(StorePixel(a, gx, gy), Sys(COLOR_GRAYTEXT));
  // Inside the outline of the maximise box, where the face shows through.
  EXPECT_EQ(StorePixel(a, gx + 4, gy + 4), Sys(COLOR_BTNFACE));
  const RECT close_face = nc::ButtonFace(l.close_cell);
  EXPECT_EQ(StorePixel(a, close_face.left + 3, close_face.top + 3), Sys(COLOR_BTNTEXT));

  // A class without the close command greys the close button.
  WNDCLASS c{};
  c.style = CS_NOCLOSE;
  c.lpfnWndProc = RecordingProc;
  c.lpszClassName = "NoClose";
  ASSERT_NE(RegisterClass(&c), 0);
  HWND n = Make("N", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 200, 300, 100, nullptr, 0, "NoClose");
  // This window is as wide as A, so its close button lies at the same place and close_face still
  // holds.
  EXPECT_EQ(StorePixel(n, close_face.left + 3, close_face.top + 3), Sys(COLOR_GRAYTEXT));
}

TEST_F(NonClient, FramesArePaintedBeforeTheClientAreaAndOnlyWhereTheyAre) {
  HWND w = Make("W", WS_POPUP | WS_BORDER | WS_VISIBLE, 10, 10, 100, 100);
  // Made later and so in front, which is why it is painted first. It has no frame and must get no
  // WM_NCPAINT, while W gets one before its background is erased.
  Make("P", WS_POPUP | WS_VISIBLE, 200, 10, 100, 100);
  rec().Take();
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  auto records = Only(rec().Take(), {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND});
  ExpectSequence(records, {{"P", WM_PAINT, kPosted, 0, 0},
                           {"P", WM_ERASEBKGND, kSent, kAny, 0},
                           {"W", WM_PAINT, kPosted, 0, 0},
                           {"W", WM_NCPAINT, kSent, 1, 0},
                           {"W", WM_ERASEBKGND, kSent, kAny, 0}});
  EXPECT_EQ(StorePixel(w, 0, 0), Sys(COLOR_WINDOWFRAME));
}

TEST_F(NonClient, SmallIconsComeFromSetIconOrTheClass) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
  EXPECT_EQ(nc::CaptionIcon(w), nullptr);
  // Any value that is not null will do, as the test only compares it and the window is never
  // shown.
  HICON fake = reinterpret_cast<HICON>(std::intptr_t{0x1234});
  // WM_SETICON answers with the icon it replaces, and there was none.
  EXPECT_EQ(SendMessage(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(fake)), 0);
  // With no small icon set the caption falls back to the big one, while WM_GETICON for the small
  // icon still answers 0.
  EXPECT_EQ(nc::CaptionIcon(w), fake);
  EXPECT_EQ(SendMessage(w, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(fake));
  EXPECT_EQ(SendMessage(w, WM_GETICON, ICON_SMALL, 0), 0);
}

}  // namespace
}  // namespace platform::testing
