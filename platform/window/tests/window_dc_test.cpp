// Window DCs over the back stores: each DC changes only the visible part of its window (pixels read
// back from the stores), BeginPaint clips to the update area, GetWindowDC covers the frame, a
// CS_OWNDC window keeps one DC, and the screen DC reads the composed desktop.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/display_modes.h"
#include "platform/window/cursor_position.h"
#include "platform/window/system_metrics.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/device_context.h"
#include "platform/window/headless_modes.h"
#include "platform/window/painting.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_class.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Draws through device contexts and then reads pixels back, from a top-level window's store or
// from the composed desktop, to see exactly which points changed. Fill paints far past every edge,
// so the area that changes is the one the DC's clipping allows, and Row turns sampled points into
// letters to compare. A child draws into the store of its top-level window, so that is the one to
// read. Stores hold 0x00RRGGBB as in these constants, while GDI colours are 0x00BBGGRR, so red is
// 0xFF0000 here but 0x0000FF as RGB(255, 0, 0). The last tests cover the cursor, display modes and
// screen metrics.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

class WindowDc : public WindowTest {
 protected:
  // Fills the whole area the DC takes with the colour (given as 0x00BBGGRR).
  static void Fill(HDC dc, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    // Reaches beyond every window in these tests on all sides, negative coordinates included, so
    // the DC's clipping alone limits the fill.
    RECT all{-5000, -5000, 5000, 5000};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  // Serves hidden windows as well: they get a DC that changes nothing. A failed ASSERT here leaves
  // this helper, not the test that called it.
  static void FillClient(HWND w, COLORREF colour) {
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    Fill(dc, colour);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
  }
  struct Store {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    // Rows lie one after another without padding: in a store 50 wide, (5, 2) is at 2 * 50 + 5 =
    // 105. The point is not checked against the size.
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  };
  // Takes a top-level window. The store covers the whole window with its frame, and (0, 0) is the
  // window's corner, not that of the client area.
  static Store Read(HWND top) {
    Store s;
    EXPECT_TRUE(ReadWindowStore(top, &s.pixels, &s.width, &s.height));
    return s;
  }
  // One letter per sampled point: '.' untouched (black), 'r' red, 'b' blue.
  static std::string Row(const Store& s, int y, std::initializer_list<int> xs) {
    std::string row;
    for (int x : xs) {
      // A colour that is none of the three gives '?', so a wrong colour cannot pass for an
      // untouched point.
      std::uint32_t p = s.At(x, y);
      row += p == kRed ? 'r' : p == kBlue ? 'b' : p == 0 ? '.' : '?';
    }
    return row;
  }
};

TEST_F(WindowDc, SiblingsAndChildrenClipByStyle) {
  struct Case {
    DWORD child_style;   // of both children
    DWORD parent_style;  // extra
    std::string parent_row, lower_row;
  };
  // P is 100 x 40 at 0,0 (a popup without frame); A covers x 10..40, B, made later and so below
  // it, x 30..60. The parent paints red first, then B blue; the rows sample x = 5, 20, 35, 50, 70
  // at y = 5.
  const Case cases[] = {
      {0, 0, "rrrrr", "rrbbr"},
      {WS_CLIPSIBLINGS, 0, "rrrrr", "rrrbr"},
      {0, WS_CLIPCHILDREN, "r...r", "r.bbr"},
      {WS_CLIPSIBLINGS, WS_CLIPCHILDREN, "r...r", "r..br"},
  };
  for (const Case& c : cases) {
    // Every case needs new windows, whose stores start black, and the recording classes registered
    // again after the reset.
    headless::ResetDesktop();
    RegisterRecordingClasses();
    HWND p = Make("P", WS_POPUP | WS_VISIBLE | c.parent_style, 0, 0, 100, 40);
    HWND a = Make("A", WS_CHILD | WS_VISIBLE | c.child_style, 10, 0, 30, 20, p);
    HWND b = Make("B", WS_CHILD | WS_VISIBLE | c.child_style, 30, 0, 30, 20, p);
    ASSERT_TRUE(a && b);
    FillClient(p, RGB(255, 0, 0));
    EXPECT_EQ(Row(Read(p), 5, {5, 20, 35, 50, 70}), c.parent_row) << c.child_style << " " << c.parent_style;
    // B covers the samples 35 and 50, and A lies over it at 35. WS_CLIPSIBLINGS keeps B off that
    // point, so only 50 turns blue. Without the style B paints over A.
    FillClient(b, RGB(0, 0, 255));
    EXPECT_EQ(Row(Read(p), 5, {5, 20, 35, 50, 70}), c.lower_row) << c.child_style << " " << c.parent_style;
    // The children are 20 high, so at y = 30 the parent's red shows whatever the styles.
    EXPECT_EQ(Row(Read(p), 30, {5, 35, 70}), "rrr");
  }
}

TEST_F(WindowDc, ChildDcStaysInsideTheParentsClientAreaAndHiddenWindowsDrawNothing) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  // C would reach to 70 in both directions, but its parent ends at 50, so just its first 20
  // columns and rows have pixels.
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 40, 40, 30, 30, p);
  HWND hidden = Make("H", WS_CHILD, 0, 0, 10, 10, p);
  FillClient(c, RGB(255, 0, 0));
  FillClient(hidden, RGB(0, 0, 255));
  Store s = Read(p);
  EXPECT_EQ(s.width, 50);
  EXPECT_EQ(Row(s, 45, {39, 40, 49}), ".rr");
  EXPECT_EQ(Row(s, 5, {0, 5, 9}), "...");
}

TEST_F(WindowDc, WindowDcCoversTheFrameAndGetDcOnlyTheClientArea) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  POINT client{0, 0};
  ClientToScreen(w, &client);
  // The client area's offset within the window, which is also where its first pixel lies in the
  // store.
  const int cx = client.x - 100, cy = client.y - 100;
  ASSERT_GT(cx, 0);
  ASSERT_GT(cy, 0);
  FillClient(w, RGB(255, 0, 0));
  Store s = Read(w);
  EXPECT_NE(s.At(0, 0), kRed);
  EXPECT_EQ(s.At(cx, cy), kRed);
  // One pixel left of the client area is frame, which the DC from GetDC must leave alone.
  EXPECT_NE(s.At(cx - 1, cy), kRed);
  HDC whole = GetWindowDC(w);
  Fill(whole, RGB(0, 0, 255));
  ReleaseDC(w, whole);
  s = Read(w);
  EXPECT_EQ(s.At(0, 0), kBlue);
  // The last pixel of the 200 x 150 window, in the opposite corner of the frame.
  EXPECT_EQ(s.At(199, 149), kBlue);
}

TEST_F(WindowDc, BeginPaintClipsToTheUpdateArea) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
  // A new visible window may have all of its area waiting to be painted. Emptying that first
  // leaves the rectangle below as the whole update area.
  ValidateRect(w, nullptr);
  RECT part{10, 10, 20, 20};
  InvalidateRect(w, &part, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  ASSERT_NE(dc, nullptr);
  Fill(dc, RGB(255, 0, 0));
  EndPaint(w, &ps);
  Store s = Read(w);
  // Right and bottom edges are exclusive: 10 and 19 are painted, 20 is not.
  EXPECT_EQ(Row(s, 15, {5, 10, 19, 20}), ".rr.");
  EXPECT_EQ(Row(s, 5, {15}), ".");
}

TEST_F(WindowDc, OwnDcWindowsKeepOneDc) {
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "OwnDc";
  ASSERT_NE(RegisterClassEx(&wc), 0);
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, 0, "OwnDc");
  HDC first = GetDC(w);
  // Releasing does not give up the DC of a CS_OWNDC window, so the next GetDC returns the same
  // handle.
  EXPECT_EQ(ReleaseDC(w, first), 1);
  HDC second = GetDC(w);
  EXPECT_EQ(first, second);
  Fill(second, RGB(0, 0, 255));
  ReleaseDC(w, second);
  EXPECT_EQ(Read(w).At(3, 3), kBlue);
  HWND other = Make("O", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  HDC a = GetDC(other);
  // Taken while the first is still held. A window without CS_OWNDC gets a separate DC for each.
  HDC b = GetDC(other);
  EXPECT_NE(a, b);
  ReleaseDC(other, a);
  ReleaseDC(other, b);
}

TEST_F(WindowDc, StoresFollowResizesKeepingTheTopLeft) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  FillClient(w, RGB(255, 0, 0));
  // Wider and lower at once: one side grows while the other is cut.
  SetWindowPos(w, nullptr, 0, 0, 40, 10, SWP_NOZORDER | SWP_NOMOVE);
  Store s = Read(w);
  EXPECT_EQ(s.width, 40);
  EXPECT_EQ(s.height, 10);
  // Columns 0 to 19 keep their red, and the columns gained from 20 on are black.
  EXPECT_EQ(Row(s, 5, {0, 19, 20, 39}), "rr..");
}

TEST_F(WindowDc, TheScreenDcReadsTheComposedDesktop) {
  // A small desktop keeps the positions easy to follow: low covers x 10 to 59 and high x 40 to 89,
  // so they share 40 to 59.
  headless::ResetDesktop(200, 100, 32);
  RegisterRecordingClasses();
  HWND low = Make("L", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50);
  HWND high = Make("H", WS_POPUP | WS_VISIBLE, 40, 10, 50, 50);
  FillClient(low, RGB(255, 0, 0));
  FillClient(high, RGB(0, 0, 255));
  std::vector<std::uint32_t> px;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadDesktopPixels(&px, &width, &height));
  ASSERT_EQ(width, 200);
  const COLORREF desk = GetSysColor(COLOR_BACKGROUND);
  // Swaps the red and blue bytes to turn a GDI colour into the pixel format: 0x00112233 becomes
  // 0x00332211.
  const std::uint32_t desktop = ((desk & 0xFF) << 16) | (desk & 0xFF00) | ((desk >> 16) & 0xFF);
  EXPECT_EQ(px[5 * 200 + 5], desktop);
  EXPECT_EQ(px[20 * 200 + 20], kRed);
  EXPECT_EQ(px[20 * 200 + 45], kBlue);  // the newer window lies above
  HDC screen = GetDC(nullptr);
  // GetPixel answers in GDI order, so the comparison is with RGB and not with kRed.
  EXPECT_EQ(GetPixel(screen, 20, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 200);
  ReleaseDC(nullptr, screen);
}

TEST_F(WindowDc, TopmostWindowsComposeAboveTheOthersAndHiddenOnesNotAtAll) {
  headless::ResetDesktop(200, 100, 24);
  RegisterRecordingClasses();
  HWND top = Make("T", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, WS_EX_TOPMOST);
  HWND later = Make("L", WS_POPUP | WS_VISIBLE, 25, 0, 50, 50);
  HWND hidden = Make("H", WS_POPUP, 100, 0, 50, 50);
  FillClient(top, RGB(255, 0, 0));
  FillClient(later, RGB(0, 0, 255));
  FillClient(hidden, RGB(255, 0, 0));
  std::vector<std::uint32_t> px;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadDesktopPixels(&px, &width, &height));
  // Both windows cover x = 30. The topmost one wins there although the other was created later.
  EXPECT_EQ(px[10 * width + 30], kRed);
  EXPECT_EQ(px[10 * width + 60], kBlue);
  // This point belongs to the hidden window alone. Its fill had no effect, so red must not show.
  EXPECT_NE(px[10 * width + 120], kRed);
}

TEST_F(WindowDc, AnotherThreadDrawsIntoTheStoreWhileTheDesktopIsComposed) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64);
  std::thread drawer([&] {
    // The colours alternate and the last round, i = 199, is odd, so red is what remains.
    for (int i = 0; i < 200; ++i) FillClient(w, (i & 1) ? RGB(255, 0, 0) : RGB(0, 0, 255));
  });
  std::vector<std::uint32_t> px;
  int width = 0, height = 0;
  // While the other thread draws, a pixel may have either colour, so these rounds check just that
  // reading succeeds.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(ReadDesktopPixels(&px, &width, &height));
  drawer.join();
  ASSERT_TRUE(ReadDesktopPixels(&px, &width, &height));
  EXPECT_EQ(px[10 * width + 10], kRed);  // the last fill
}

TEST_F(WindowDc, SetCursorPosMovesTheCursorAsTheMouseWouldOnTheDesktop) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
  rec().Take();
  ASSERT_TRUE(SetCursorPos(110, 120));
  POINT at{};
  ASSERT_TRUE(GetCursorPos(&at));
  EXPECT_EQ(at.x, 110);
  EXPECT_EQ(at.y, 120);
  MSG msg;
  // The filter takes the move for this window and leaves other messages in the queue.
  ASSERT_TRUE(PeekMessage(&msg, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  // The position is relative to the client area, which for this frameless popup starts at (100,
  // 100): 110 - 100 = 10 and 120 - 100 = 20.
  EXPECT_EQ(msg.lParam, MAKELPARAM(10, 20));
  // Positions off the desktop are held at its edge: -5 becomes 0, and 5000 becomes 767, the last
  // row of 768.
  SetCursorPos(-5, 5000);
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 767);
  // ShowCursor returns a running count that starts at 0. Each hide needs its own show, and the
  // four calls end at 0 again, leaving the count as it was.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(WindowDc, DisplayModesListTheStartingModeThenTheStandardOnesAndASwitchIsAnnounced) {
  headless::ResetDesktop(320, 200, 16);
  RegisterRecordingClasses();
  DEVMODE mode{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 320u);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 1, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 640u);
  EXPECT_EQ(mode.dmBitsPerPel, 8u);
  // Index 0 is the starting mode and 1 to 16 are the standard ones, so 17 is the first that fails.
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 16, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 1280u);
  EXPECT_EQ(mode.dmBitsPerPel, 32u);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 17, &mode));

  Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  rec().Take();
  DEVMODE wanted{};
  wanted.dmSize = sizeof wanted;
  // Names the members that the call is to honour.
  wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  wanted.dmPelsWidth = 800;
  wanted.dmPelsHeight = 600;
  wanted.dmBitsPerPel = 24;
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  // The message carries the new depth in wParam and the width and height packed in lParam.
  ExpectSequence(Only(rec().Take(), {WM_DISPLAYCHANGE}), {{"W", WM_DISPLAYCHANGE, kSent, 24, MAKELPARAM(800, 600)}});
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
  ReleaseDC(nullptr, screen);
  wanted.dmPelsWidth = 801;
  // No listed mode is 801 wide, so the switch is refused.
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, 0), DISP_CHANGE_BADMODE);
  // A null mode goes back to the starting one, hence 320 again.
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
}

TEST_F(WindowDc, ABackEndsLayoutGivesThePrimaryScreenAndItsModes) {
  // Two displays side by side: 800 x 600 on the left, the desktop their union.
  headless::ResetDesktop(1824, 768, 32);
  // The primary display's size comes first, then the modes offered, each as width, height, depth
  // and refresh rate.
  wm::SetDisplayLayout({800, 600, {{800, 600, 32, 60}, {1024, 768, 16, 75}}});
  struct Metric {
    int index;
    int value;
  };
  // The screen metrics describe the primary display, the virtual ones the whole desktop: 800 +
  // 1024 = 1824 wide and 768 high.
  for (const Metric& m : {Metric{SM_CXSCREEN, 800}, Metric{SM_CYSCREEN, 600}, Metric{SM_CXVIRTUALSCREEN, 1824},
                          Metric{SM_CYVIRTUALSCREEN, 768}}) {
    EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
  }
  DEVMODE mode{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode));  // the starting mode first
  EXPECT_EQ(mode.dmPelsWidth, 1824u);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 2, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 1024u);
  EXPECT_EQ(mode.dmBitsPerPel, 16u);
  EXPECT_EQ(mode.dmDisplayFrequency, 75u);
  // The starting mode and the two from the layout use indices 0 to 2. The headless modes are not
  // added to them.
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 3, &mode));

  DEVMODE wanted{};
  wanted.dmSize = sizeof wanted;
  wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  wanted.dmPelsWidth = 640;  // a headless mode, not one of the back-end's
  wanted.dmPelsHeight = 480;
  wanted.dmBitsPerPel = 32;
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, 0), DISP_CHANGE_BADMODE);
  wanted.dmPelsWidth = 1024;
  wanted.dmPelsHeight = 768;
  wanted.dmBitsPerPel = 16;
  EXPECT_EQ(ChangeDisplaySettingsA(&wanted, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);  // one logical screen of the mode
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1024);

  headless::ResetDesktop(400, 300, 32);  // never more than the desktop
  wm::SetDisplayLayout({800, 600, {}});
  // The layout asks for 800, but the desktop is 400 wide, so 400 is reported.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 400);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 16, &mode));  // the headless list again
  EXPECT_EQ(mode.dmPelsWidth, 1280u);
  // Puts an empty layout back, so that this one is not left set when the test ends.
  wm::SetDisplayLayout({});
}

}  // namespace
}  // namespace platform::testing
