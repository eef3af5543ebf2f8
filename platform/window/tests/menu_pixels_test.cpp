// Menus as they are drawn, against golden images (the GUI font has no antialiasing, so the
// images match exactly): an open popup, the system menu and a menu bar of two rows.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/desktop_input.h"
#include "platform/window/device_context.h"
#include "platform/window/menu.h"
#include "platform/window/menu_bar.h"
#include "platform/window/tests/support/golden_images.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Reads rows from the top, so pixel (x, y) is at y * width + x. A COLORREF keeps red in its low
// byte and the image keeps it in the high one: RGB(1, 2, 3) is 0x030201 and is stored as 0x010203.
Image Read(HDC dc, int width, int height) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      image.rgb.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  }
  return image;
}

// Takes the whole window with its frame: the window DC has its origin at the outer top left
// corner, so the size comes from the window rectangle and not from the client area.
Image ReadWindow(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  HDC dc = GetWindowDC(window);
  Image image = Read(dc, r.right - r.left, r.bottom - r.top);
  ReleaseDC(window, dc);
  return image;
}

class MenuPixels : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    owner_ = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
  }

  // Keys pressed at the first idle moments of the menu loop; then the topmost popup is read and
  // the loop ends.
  Image OpenAndRead(std::function<void()> track, std::vector<BYTE> keys) {
    // Stays 0 by 0 if the loop never turns idle, which is why callers check the width before they
    // compare.
    Image image;
    std::size_t next = 0;
    // The track call blocks in the menu's own message loop, and WM_ENTERIDLE is the way back into
    // the test. It comes when the loop has run out of input, so the last key has taken effect by
    // then.
    rec().SetHandler([&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
      if (message != WM_ENTERIDLE) return std::nullopt;
      // One key for each idle moment, so that every key is handled before the next is pressed.
      if (next < keys.size()) {
        InjectDesktopKey(keys[next], true);
        InjectDesktopKey(keys[next], false);
        ++next;
      } else {
        // For a menu, the lparam of WM_ENTERIDLE is the window of the popup on display.
        image = ReadWindow(reinterpret_cast<HWND>(lparam));
        // Alt leaves the whole menu loop; without it the track call would not return.
        InjectDesktopKey(VK_MENU, true);
        InjectDesktopKey(VK_MENU, false);
      }
      return 0;
    });
    track();
    // The handler refers to locals of this function, so it must be gone before they are.
    rec().SetHandler(nullptr);
    return image;
  }

  HWND owner_ = nullptr;
};

TEST_F(MenuPixels, APopupWithCheckedGreyedAndSubmenuItems) {
  HMENU recent = CreatePopupMenu();
  AppendMenuA(recent, MF_STRING, 20, "&One");
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 10, "&New\tCtrl+N");
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 11, "&Open...");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent files");
  AppendMenuA(menu, MF_STRING, 12, "E&xit\tAlt+F4");
  AppendMenuA(menu, MF_STRING, 13, "&Radio");
  // The range is the one item 13, which gives it the radio mark in place of the tick that item 10
  // shows.
  CheckMenuRadioItem(menu, 13, 13, 13, MF_BYCOMMAND);
  // The two VK_UP move the selection, so the image shows a highlighted item as well.
  const Image image =
      OpenAndRead([&] { TrackPopupMenu(menu, 0, 150, 150, 0, owner_, nullptr); }, {VK_UP, VK_UP});
  ASSERT_GT(image.width, 0);
  EXPECT_TRUE(MatchesGolden("menu_popup", image));
  // Destroys the submenu too, as the menu has owned it since it was appended.
  DestroyMenu(menu);
}

TEST_F(MenuPixels, TheSystemMenuFromTheKeyboard) {
  // The point is 4 right of and 23 below the owner's corner at (100, 100). With no keys, the menu
  // is read at the first idle moment.
  const Image image = OpenAndRead([&] { TrackSystemMenu(owner_, {104, 123}, true); }, {});
  ASSERT_GT(image.width, 0);
  EXPECT_TRUE(MatchesGolden("menu_system", image));
}

TEST_F(MenuPixels, AnOpenPopupIsComposedAboveTopmostWindows) {
  // Covers the whole area where the popup opens, so a popup composed below it would be hidden.
  Make("topmost", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, WS_EX_TOPMOST);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "&Above");
  std::vector<std::uint32_t> desktop, store;
  int dw = 0, dh = 0, sw = 0, sh = 0;
  RECT r{};
  // The desktop and the popup's own pixels are both read in one idle moment, while the popup is
  // open. They are compared after the loop, as ASSERT macros cannot be used in a lambda that
  // returns a value.
  rec().SetHandler([&](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
    if (message != WM_ENTERIDLE) return std::nullopt;
    const HWND popup = reinterpret_cast<HWND>(lparam);
    GetWindowRect(popup, &r);
    ReadDesktopPixels(&desktop, &dw, &dh);
    ReadWindowStore(popup, &store, &sw, &sh);
    InjectDesktopKey(VK_ESCAPE, true);
    return 0;
  });
  TrackPopupMenu(menu, 0, 150, 150, 0, owner_, nullptr);
  ASSERT_EQ(sw, r.right - r.left);
  ASSERT_EQ(sh, r.bottom - r.top);
  // With an empty popup the loops below would compare nothing and pass.
  ASSERT_GT(sw * sh, 0);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      // The popup's pixel (0, 0) lies at (r.left, r.top) on the desktop, and each buffer is
      // indexed with its own width.
      ASSERT_EQ(desktop[static_cast<std::size_t>(r.top + y) * dw + r.left + x], store[static_cast<std::size_t>(y) * sw + x])
          << x << ", " << y;
    }
  }
  DestroyMenu(menu);
}

TEST_F(MenuPixels, TheTrackedBarItemIsRaisedOrPushed) {
  HWND w = Make("bar", WS_POPUP | WS_VISIBLE, 10, 10, 200, 60);
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, 40, "Cu&t");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 30, "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  ASSERT_TRUE(SetMenu(w, bar));
  struct Case {
    const char* golden;
    char mnemonic;  // 0: the bar alone, its first item selected
  } cases[] = {{"menu_bar_selected", 0}, {"menu_bar_open", 'e'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Image image;
    rec().SetHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message != WM_ENTERIDLE) return std::nullopt;
      HDC dc = GetWindowDC(w);
      // The window has no frame, so the bar starts at (0, 0) of the window DC, and 19 is the
      // height of one row.
      image = Read(dc, 200, 19);
      ReleaseDC(w, dc);
      InjectDesktopKey(VK_MENU, true);
      InjectDesktopKey(VK_MENU, false);
      return 0;
    });
    // Returns only once the handler has pressed Alt, so the image is complete by the next line.
    TrackMenuBarFromKeyboard(w, c.mnemonic);
    EXPECT_TRUE(MatchesGolden(c.golden, image));
  }
}

TEST_F(MenuPixels, AMenuBarOfTwoRows) {
  HWND w = Make("bar", WS_POPUP | WS_VISIBLE, 10, 10, 200, 60);
  HMENU bar = CreateMenu();
  const char* names[] = {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Help"};
  for (const char* n : names) AppendMenuA(bar, MF_STRING, 1, n);
  // All items share the id 1, so the greyed one, Insert, has to be named by position.
  EnableMenuItem(bar, 3, MF_BYPOSITION | MF_GRAYED);
  ASSERT_TRUE(SetMenu(w, bar));
  // Seven items do not fit into 200 pixels, which makes two rows of 19.
  ASSERT_EQ(MenuBarHeight(w, 200), 38);
  HDC dc = GetWindowDC(w);
  // Sets a colour, mode and font that the painting is not expected to use, so that the checks
  // below notice any it leaves behind.
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, OPAQUE);
  const HGDIOBJ font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  PaintMenuBar(w, dc, {0, 0, 200, 38});
  const Image image = Read(dc, 200, 38);
  // The DC is left as it was given.
  EXPECT_EQ(SetTextColor(dc, 0), RGB(1, 2, 3));
  // The setters return the previous value, which is how the state is read back here. The next line
  // also puts the first font back before the DC is released.
  EXPECT_EQ(SetBkMode(dc, OPAQUE), OPAQUE);
  EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
  ReleaseDC(w, dc);
  EXPECT_TRUE(MatchesGolden("menu_bar_two_rows", image));
}

}  // namespace
}  // namespace platform::testing
