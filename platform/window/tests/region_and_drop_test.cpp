// Window regions (drawing, hit testing, composition), flashing, child lookup by point and file drops.
#include <string>

#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/desktop_input.h"
#include "platform/window/device_context.h"
#include "platform/window/file_drop.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_region.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

using RegionsAndDrops = WindowTest;

// Reads the whole desktop on each call, so it sees the composition as it stands then. The pixels
// are 0xRRGGBB in rows from the top, and (x, y) is at y * w + x; the point must lie on the
// desktop, as the index is not checked.
std::uint32_t DesktopAt(int x, int y) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  EXPECT_TRUE(ReadDesktopPixels(&px, &w, &h));
  return px[static_cast<std::size_t>(y) * w + x];
}

// Fills the whole window through its window DC. The rectangle is larger than the test windows and
// is cut to the window and its region. The brush is never selected into the DC, so it can be
// deleted before the DC is released.
void Paint(HWND w, COLORREF colour) {
  HDC dc = GetWindowDC(w);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, 1000, 1000};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(w, dc);
}

TEST_F(RegionsAndDrops, ARegionShapesDrawingHitTestingAndComposition) {
  HWND below = Make("B", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND shaped = Make("S", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Paint(below, RGB(0, 0, 255));
  // The left half only.
  ASSERT_TRUE(SetWindowRgn(shaped, CreateRectRgn(0, 0, 50, 100), TRUE));
  Paint(shaped, RGB(255, 0, 0));
  EXPECT_EQ(DesktopAt(10, 10), 0xFF0000u);
  // x = 80 lies outside the region's 0 to 50, so the red fill did not reach it and the blue window
  // below shows through.
  EXPECT_EQ(DesktopAt(80, 10), 0x0000FFu);
  EXPECT_EQ(WindowFromDesktopPoint(10, 10), shaped);
  EXPECT_EQ(WindowFromDesktopPoint(80, 10), below);
  EXPECT_EQ(SendMessage(shaped, WM_NCHITTEST, 0, MAKELPARAM(80, 10)), HTNOWHERE);
  // GetWindowRgn copies into a region that must already exist, so an empty one is made to receive
  // it.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(shaped, copy), SIMPLEREGION);
  RECT box{};
  GetRgnBox(copy, &box);
  EXPECT_EQ(box.right, 50);
  // An empty region: invisible and untouchable.
  SetWindowRgn(shaped, CreateRectRgn(0, 0, 0, 0), TRUE);
  EXPECT_EQ(DesktopAt(10, 10), 0x0000FFu);
  EXPECT_EQ(WindowFromDesktopPoint(10, 10), below);
  // No region: the whole rectangle again.
  SetWindowRgn(shaped, nullptr, TRUE);
  // 0 is the answer for a window without a region, which differs from one whose region is empty.
  EXPECT_EQ(GetWindowRgn(shaped, copy), 0);
  Paint(shaped, RGB(255, 0, 0));
  EXPECT_EQ(DesktopAt(80, 10), 0xFF0000u);
  // Only the copy is deleted here. The regions handed to SetWindowRgn belong to the window from
  // then on.
  DeleteObject(copy);
}

TEST_F(RegionsAndDrops, FlashingDrawsTheOtherCaptionAndBack) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  // Samples the pixel at x = 100, y = 8 of the window's own store: halfway across the 200 wide
  // window, inside its caption.
  auto caption = [&] {
    std::vector<std::uint32_t> px;
    int width = 0, height = 0;
    ReadWindowStore(w, &px, &width, &height);
    return px[static_cast<std::size_t>(8) * width + 100];
  };
  // Swaps red and blue, as a COLORREF keeps red in the low byte while the store has it in the high
  // one: 0x123456 becomes 0x563412.
  const auto rgb = [](int index) {
    const COLORREF c = GetSysColor(index);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  EXPECT_EQ(caption(), rgb(COLOR_ACTIVECAPTION));
  // The answer is the caption's state before the call: active the first time, inactive the second.
  EXPECT_TRUE(FlashWindow(w, TRUE));
  EXPECT_EQ(caption(), rgb(COLOR_INACTIVECAPTION));
  EXPECT_FALSE(FlashWindow(w, FALSE));
  EXPECT_EQ(caption(), rgb(COLOR_ACTIVECAPTION));
}

TEST_F(RegionsAndDrops, ChildWindowFromPointSkipsWhatItIsTold) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND hidden = Make("H", WS_CHILD, 0, 0, 50, 50, p);
  HWND shown = Make("S", WS_CHILD | WS_VISIBLE, 0, 0, 80, 80, p);
  // The CWP_ALL check depends on this order: both children contain (10, 10), and the first one
  // found is the answer.
  ASSERT_EQ(GetWindow(p, GW_CHILD), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(p, {10, 10}, CWP_ALL), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(p, {10, 10}, CWP_SKIPINVISIBLE), shown);
  // (90, 90) is past the 80 by 80 child but inside the parent, so the parent itself is the answer.
  // In the next check x = 100 is just past the parent's exclusive right edge, which gives null.
  EXPECT_EQ(ChildWindowFromPointEx(p, {90, 90}, CWP_SKIPINVISIBLE), p);
  EXPECT_EQ(ChildWindowFromPointEx(p, {100, 10}, CWP_SKIPINVISIBLE), nullptr);
}

TEST_F(RegionsAndDrops, DroppedFilesGoToTheNearestWindowThatAcceptsThem) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  Make("C", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, p);
  // The mouse position decides where the drop lands. (120, 130) is over the child, which spans 110
  // to 160 both ways, so the search has to climb from there to the accepting parent.
  InjectDesktopMouseMove(120, 130);
  EXPECT_FALSE(InjectDrop({"/tmp/a.txt"}));  // nobody accepts files yet
  DragAcceptFiles(p, TRUE);
  EXPECT_TRUE(GetWindowLong(p, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(InjectDrop({"/tmp/a.txt", "/home/user/My File.wav", "/b"}));
  MSG m{};
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  EXPECT_EQ(m.hwnd, p);
  HDROP drop = reinterpret_cast<HDROP>(m.wParam);
  // The index 0xFFFFFFFF asks for the number of files. With a real index and no buffer, as in the
  // next check, the answer is the path's length without the terminator.
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
  EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), std::string("C:\\home\\user\\My File.wav").size());
  char name[64];
  EXPECT_EQ(DragQueryFileA(drop, 0, name, sizeof name), 12u);
  EXPECT_STREQ(name, "C:\\tmp\\a.txt");
  // A buffer of 5 holds 4 characters and the terminator, so the path is cut to "C:\t" and 4 is
  // returned.
  EXPECT_EQ(DragQueryFileA(drop, 0, name, 5), 4u);
  EXPECT_STREQ(name, "C:\\t");
  EXPECT_EQ(DragQueryFileA(drop, 3, name, sizeof name), 0u);
  POINT at{};
  EXPECT_TRUE(DragQueryPoint(drop, &at));
  // The point is relative to the window that received the drop, not to the child under the mouse:
  // 120 - 100 = 20 and 130 - 100 = 30.
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 30);
  DragFinish(drop);
  // DragFinish releases the drop, after which its handle reports no files.
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
  DragAcceptFiles(p, FALSE);
  EXPECT_FALSE(InjectDrop({"/tmp/a.txt"}));
}

}  // namespace
}  // namespace platform::testing
