// Golden frames of the desktop: frames, captions and caption buttons as DefWindowProc draws them,
// composed with the desktop. On a difference the frame is written beside the golden one as
// golden/NAME.actual.png; with MARQUEE_UPDATE_GOLDEN set the golden file is written instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/png_frames.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/window_region.h"
#include "platform/window/activation.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/desktop_input.h"
#include "platform/window/device_context.h"
#include "platform/window/dispatch.h"
#include "platform/window/file_drop.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_queue.h"
#include "platform/window/message_retrieval.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::display {
namespace {

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// tolerance: the largest difference of a channel allowed (anti-aliased caption text).
::testing::AssertionResult MatchesGolden(const std::string& name, int tolerance = 0) {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  if (!ReadDesktopPixels(&pixels, &width, &height)) return ::testing::AssertionFailure() << "no desktop frame";
  const std::string path = "golden/" + name + ".png";
  std::string error;
  // With the variable set nothing is compared: the test passes once the file is written, whatever
  // was drawn.
  if (std::getenv("MARQUEE_UPDATE_GOLDEN")) {
    if (!WriteRgbPng(path, pixels, width, height, &error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }
  std::vector<std::uint32_t> golden;
  int gw = 0, gh = 0;
  const bool read = ReadRgbPng(path, &golden, &gw, &gh);
  bool same = read && gw == width && gh == height;
  int first_x = -1, first_y = -1;
  // Runs only when the golden frame was read and has the same size, so golden[i] stays in range.
  // With tolerance 96, channels of 200 and 110 agree, while 200 and 100 do not.
  for (std::size_t i = 0; same && i < pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(Channel(pixels[i], shift) - Channel(golden[i], shift)) > tolerance) {
        same = false;
        // Turns the index back into a position: at width 320, pixel 1000 is x 40, y 3.
        first_x = static_cast<int>(i % static_cast<std::size_t>(width));
        first_y = static_cast<int>(i / static_cast<std::size_t>(width));
        break;
      }
    }
  }
  if (same) return ::testing::AssertionSuccess();
  WriteRgbPng("golden/" + name + ".actual.png", pixels, width, height, &error);
  auto failure = ::testing::AssertionFailure() << name << " differs from its golden frame (see golden/" << name
                                               << ".actual.png)";
  if (!read) failure << "; no golden frame";
  // Still -1 when the golden frame is missing or of another size, as no pixel was compared then.
  if (first_x >= 0) failure << "; first at " << first_x << "," << first_y;
  return failure;
}

// Lists the files of a drop in its client area, one a line.
win::LRESULT DropListProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message != win::WM_DROPFILES) return win::DefWindowProc(hwnd, message, wparam, lparam);
  auto drop = reinterpret_cast<win::HDROP>(wparam);
  win::HDC dc = win::GetDC(hwnd);
  win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  win::SetBkMode(dc, win::TRANSPARENT);
  const win::UINT count = win::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (win::UINT i = 0; i < count; ++i) {
    char name[260];
    const win::UINT n = win::DragQueryFileA(drop, i, name, sizeof name);
    // Lines are 16 pixels apart, so the third file is drawn at y 4 + 2 * 16 = 36. n is the length
    // without the terminating null, as TextOutA needs it.
    win::TextOutA(dc, 4, 4 + static_cast<int>(i) * 16, name, static_cast<int>(n));
  }
  win::POINT at{};
  win::DragQueryPoint(drop, &at);
  // Marks the drop point, given in client coordinates like those of the device context, so the
  // golden frame pins the position as well as the names.
  win::SetPixel(dc, at.x, at.y, win::RGB(255, 0, 0));
  win::ReleaseDC(hwnd, dc);
  // Frees the drop, so it comes after the last query.
  win::DragFinish(drop);
  return 0;
}

// Gives each test a fresh 320 by 240 desktop and the class "Framed", whose windows are left to
// DefWindowProc. A test makes its windows, pumps the messages and compares the desktop; the reset
// in TearDown keeps its windows from later tests.
class FrameGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::ResetDesktop(320, 240, 32);
    win::WNDCLASS c{};
    c.lpfnWndProc = win::DefWindowProc;
    // Windows takes a system colour plus one as a brush; the one keeps colour 0 apart from a null
    // brush.
    c.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::intptr_t>(win::COLOR_WINDOW + 1));
    c.lpszClassName = "Framed";
    ASSERT_NE(win::RegisterClass(&c), 0);
  }
  void TearDown() override { headless::ResetDesktop(); }

  static win::HWND Make(const char* text, win::DWORD style, win::DWORD ex_style, int x, int y, int w, int h) {
    return win::CreateWindowEx(ex_style, "Framed", text, style | win::WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                               nullptr, nullptr);
  }
  // Painting arrives as messages, so a frame is complete only after this has run. PeekMessage
  // returns at once when the queue is empty, where GetMessage would wait.
  static void Pump() {
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
  }
};

// Empty captions keep font rendering out, which allows the exact comparison with tolerance 0.
TEST_F(FrameGolden, FramesWithoutText) {
  using namespace win;
  // Inactive: a sizing frame with every caption button, a dialog frame with close only, a tool
  // window; active: a popup with a thin border and client and static edges.
  Make("", WS_OVERLAPPEDWINDOW, 0, 10, 10, 150, 80);
  Make("", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, 170, 10, 140, 70);
  Make("", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 10, 120, 140, 60);
  Make("", WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, 170, 100, 60, 60);
  Make("", WS_POPUP, WS_EX_STATICEDGE, 250, 100, 60, 60);
  Pump();
  EXPECT_TRUE(MatchesGolden("frames"));
}

TEST_F(FrameGolden, CaptionsWithTextActiveAndInactive) {
  using namespace win;
  Make("A caption far too long to be shown whole", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 80);
  HWND active = Make("Active", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 60, 120, 220, 80);
  Make("Tool", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, 220, 10, 90, 60);
  SetActiveWindow(active);
  Pump();
  EXPECT_TRUE(MatchesGolden("captions", 96));
}

TEST_F(FrameGolden, AShapedWindowOverAnotherAndOwnedAndTopmostWindows) {
  using namespace win;
  HWND back = Make("", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 120);
  HWND shaped = Make("", WS_POPUP | WS_BORDER, 0, 150, 40, 120, 120);
  // An L in window coordinates: a bar 40 wide and 120 high, joined to a foot from y 80 to 120. The
  // part with x from 40 to 120 and y from 0 to 80 is left out, and what lies behind the window
  // shows there.
  HRGN l_shape = CreateRectRgn(0, 0, 40, 120);
  HRGN foot = CreateRectRgn(0, 80, 120, 120);
  CombineRgn(l_shape, l_shape, foot, RGN_OR);
  DeleteObject(foot);
  // From here the system owns l_shape, so unlike foot it is not deleted.
  SetWindowRgn(shaped, l_shape, TRUE);
  // A topmost tool window stays above; an owned window above its owner even when the owner is
  // activated.
  Make("", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 150, 100, 100, 60);
  HWND owned = CreateWindowEx(0, "Framed", "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 100, 80, 60, back, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  SetActiveWindow(back);
  // Activating back raises it, so shaped is lifted again afterwards, without activation so that
  // back keeps the active caption. HWND_TOP still leaves it under the topmost tool window.
  SetWindowPos(shaped, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  EXPECT_TRUE(MatchesGolden("shaped-owned-topmost"));
}

TEST_F(FrameGolden, TheDesktopAtEveryDepth) {
  using namespace win;
  for (int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    // The reset drops the fixture's desktop along with its classes, so "Framed" is registered
    // again for each depth.
    platform::headless::ResetDesktop(160, 120, bits);
    WNDCLASS c{};
    c.lpfnWndProc = DefWindowProc;
    c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    c.lpszClassName = "Framed";
    ASSERT_NE(RegisterClass(&c), 0);
    Make("", WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, 10, 10, 140, 90);
    Pump();
    EXPECT_TRUE(MatchesGolden("desktop-" + std::to_string(bits)));
  }
}

TEST_F(FrameGolden, ADropOfThreeFiles) {
  using namespace win;
  WNDCLASS c{};
  c.lpfnWndProc = DropListProc;
  c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
  c.lpszClassName = "DropList";
  ASSERT_NE(RegisterClass(&c), 0);
  HWND w = CreateWindowEx(WS_EX_ACCEPTFILES, "DropList", "Drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 120,
                          nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  Pump();
  // InjectDrop takes no position, so the mouse is first put inside the window, which spans x 10 to
  // 310 and y 10 to 130.
  platform::InjectDesktopMouseMove(200, 100);
  ASSERT_TRUE(platform::InjectDrop({"/tmp/first.txt", "/home/user/Second File.wav", "/srv/third.png"}));
  // The first Pump painted the empty window; this one delivers WM_DROPFILES, so DropListProc draws
  // its list on top of the finished background.
  Pump();
  EXPECT_TRUE(MatchesGolden("drop-three-files", 96));
}

}  // namespace
}  // namespace platform::display
