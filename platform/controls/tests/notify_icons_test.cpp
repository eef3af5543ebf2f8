// The notification area: Shell_NotifyIconA's add, modify and delete, the slots on the headless
// desktop and the callback messages that input over them posts.
#include <cstring>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/desktop_input.h"
#include "platform/window/notify_icons.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Adds, changes and removes notification icons through Shell_NotifyIconA and checks the outcome in
// three ways: the list and slot rectangles that tray reports, the pixels of the desktop, and the
// callback messages posted to the owner window. Data prepares the request for each call, and
// SolidIcon supplies icons whose pixels are easy to recognise. Slots run leftwards from the bottom
// right corner in the order of adding, and the literal coordinates assume a desktop of 1024 x 768.
constexpr UINT kCallback = WM_USER + 95;

class NotifyIconTest : public WindowTest {
 protected:
  // The window and the id together name an icon. The callback message and the tip are always
  // filled in, but they count only when flags holds NIF_MESSAGE or NIF_TIP.
  static NOTIFYICONDATAA Data(HWND w, UINT id, UINT flags, const char* tip = "") {
    NOTIFYICONDATAA d{};
    d.cbSize = sizeof d;
    d.hWnd = w;
    d.uID = id;
    d.uFlags = flags;
    d.uCallbackMessage = kCallback;
    // The structure starts zeroed and the copy stops one byte short, so a long tip is cut and
    // still terminated.
    std::strncpy(d.szTip, tip, sizeof d.szTip - 1);
    return d;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // A 16 x 16 icon of one opaque colour (0xRRGGBB).
  static HICON SolidIcon(std::uint32_t rgb) {
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down. At 32 bits there is no row
    // padding, so 16 x 16 is exactly the 256 values written below.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* mask_bits = nullptr;
    void* colour_bits = nullptr;
    HBITMAP mask = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &mask_bits, nullptr, 0);
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &colour_bits, nullptr, 0);
    auto* m = static_cast<std::uint32_t*>(mask_bits);
    auto* c = static_cast<std::uint32_t*>(colour_bits);
    for (int i = 0; i < 256; ++i) {
      // A zero mask makes the pixel opaque, so the colour replaces what is behind it.
      m[i] = 0;
      c[i] = rgb;
    }
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON made = CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so they are freed here; the caller must destroy the
    // icon.
    DeleteObject(mask);
    DeleteObject(colour);
    return made;
  }
};

// Two icons drawn by the headless desktop over the windows, each centred in its 20 x 20 slot.
TEST_F(NotifyIconTest, TheDesktopDrawsTheAreaOverTheWindows) {
  // Covers x 900 to 1023 and y 700 to 767, so both slots lie over this window and the probes show
  // which is drawn on top.
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 900, 700, 124, 68);  // under the area
  HICON red = SolidIcon(0xFF0000), blue = SolidIcon(0x0000FF);
  NOTIFYICONDATAA a = Data(w, 1, NIF_MESSAGE | NIF_ICON), b = Data(w, 2, NIF_MESSAGE | NIF_ICON);
  a.hIcon = red;
  b.hIcon = blue;
  Shell_NotifyIconA(NIM_ADD, &a);
  Shell_NotifyIconA(NIM_ADD, &b);
  std::vector<std::uint32_t> px;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadDesktopPixels(&px, &width, &height));
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; };
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  // A COLORREF keeps red in the low byte, while the pixels keep blue there, so the two are swapped
  // before comparing.
  const std::uint32_t face_rgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  // A 16-pixel icon in a 20-pixel slot leaves 2 pixels on each side: slot 0 starts at x = 1004, so
  // its icon covers 1006 to 1021. Each icon is probed at two opposite corners, which would show a
  // shift of one pixel.
  struct Probe {
    int x, y;
    std::uint32_t rgb;
  } probes[] = {
      {1004, 748, face_rgb}, {1005, 749, face_rgb},  // the slot's border around the icon
      {1006, 750, 0xFF0000}, {1021, 765, 0xFF0000},  // the first icon, at the right end
      {1022, 766, face_rgb},
      {986, 750, 0x0000FF}, {1001, 765, 0x0000FF},   // the second, to its left
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.rgb) << p.x << "," << p.y;
  DestroyIcon(red);
  DestroyIcon(blue);
}

TEST_F(NotifyIconTest, AddModifyDeleteAndTheSlotsThatClose) {
  HWND w = Make("W", WS_POPUP, 0, 0, 50, 50);
  NOTIFYICONDATAA a = Data(w, 1, NIF_MESSAGE | NIF_TIP, "first");
  NOTIFYICONDATAA b = Data(w, 2, NIF_MESSAGE, "");
  EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &a));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &a));  // already there
  EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &b));
  // Carries NIF_TIP alone, so the request changes the tip and leaves the callback message out.
  NOTIFYICONDATAA tip = Data(w, 2, NIF_TIP, "second");
  EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &tip));
  auto icons = tray::Icons();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].tip, "first");
  EXPECT_EQ(icons[1].tip, "second");
  // Slot 0 at the right end of the bottom row, the next to its left.
  const RECT s0 = tray::SlotRect(0, 1024, 768), s1 = tray::SlotRect(1, 1024, 768);
  // 1024 - 20 = 1004 and 768 - 20 = 748; the next slot starts another 20 to the left, at 984.
  EXPECT_EQ(s0.left, 1004);
  EXPECT_EQ(s0.top, 748);
  EXPECT_EQ(s1.left, 984);
  EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &a));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &a));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &a));
  icons = tray::Icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].id, 2u);  // the second icon moved into slot 0
}

TEST_F(NotifyIconTest, InputOverASlotPostsTheCallbackOfItsIcon) {
  HWND w = Make("W", WS_POPUP, 0, 0, 50, 50);
  NOTIFYICONDATAA a = Data(w, 7, NIF_MESSAGE), b = Data(w, 8, NIF_MESSAGE);
  Shell_NotifyIconA(NIM_ADD, &a);
  Shell_NotifyIconA(NIM_ADD, &b);
  rec().Take();
  // Slot 1 covers x 984 to 1003, so 990 falls on the icon with id 8, and 1010 below falls on id 7.
  InjectDesktopMouseMove(990, 760);  // slot 1: the second icon
  InjectDesktopMouseButton(MouseButton::kLeft, true);
  InjectDesktopMouseButton(MouseButton::kLeft, false);
  // The second press on the same spot is reported as WM_LBUTTONDBLCLK in place of another
  // WM_LBUTTONDOWN.
  InjectDesktopMouseButton(MouseButton::kLeft, true);
  InjectDesktopMouseButton(MouseButton::kLeft, false);
  InjectDesktopMouseMove(1010, 760);  // slot 0
  InjectDesktopMouseButton(MouseButton::kRight, true);
  Pump();
  // wParam carries the icon's id and lParam the mouse message. The callbacks are posted, so they
  // are recorded only once Pump has dispatched them.
  ExpectSequence(Only(rec().Take(), {kCallback}), {{"W", kCallback, kPosted, 8, WM_MOUSEMOVE},
                                                   {"W", kCallback, kPosted, 8, WM_LBUTTONDOWN},
                                                   {"W", kCallback, kPosted, 8, WM_LBUTTONUP},
                                                   {"W", kCallback, kPosted, 8, WM_LBUTTONDBLCLK},
                                                   {"W", kCallback, kPosted, 8, WM_LBUTTONUP},
                                                   {"W", kCallback, kPosted, 7, WM_MOUSEMOVE},
                                                   {"W", kCallback, kPosted, 7, WM_RBUTTONDOWN}});
  // Called directly, without input: it succeeds for an id that was added and fails for 9, which
  // was not.
  EXPECT_TRUE(tray::SendIconMouse(w, 7, WM_LBUTTONUP));
  EXPECT_FALSE(tray::SendIconMouse(w, 9, WM_LBUTTONUP));
}

}  // namespace
}  // namespace platform::testing
