// The mouse on the frame and the system keys: caption buttons, moving and sizing, Alt+F4.
#include "platform/base/clock.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/desktop_input.h"
#include "platform/window/menu.h"
#include "platform/window/non_client.h"
#include "platform/window/non_client_input.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_class.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Plays mouse and key gestures on a window's frame and checks what became of the window: closed,
// minimised, maximised, moved or resized. A press on a caption button or a sizing edge starts a
// loop inside the dispatch of that press, and the loop reads the rest of the gesture from the
// input. So the tests inject the whole gesture first, release included, and only then call Pump.
// Positions given to Press are screen coordinates.
class NonClientInput : public WindowTest {
 protected:
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  static void Press(int x, int y) {
    InjectDesktopMouseMove(x, y);
    InjectDesktopMouseButton(MouseButton::kLeft, true);
  }
  static void Release() { InjectDesktopMouseButton(MouseButton::kLeft, false); }
  static RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  static void Key(HWND w, BYTE vk) {
    InjectKey(w, vk, true);
    InjectKey(w, vk, false);
  }
};

// A window at 100, 100 of 300 x 200: close cell at x 378-395, maximise 360-377, minimise 342-359
// (screen), caption row y 104-121.
TEST_F(NonClientInput, CaptionButtonsActWhenLetGoOverThem) {
  struct Case {
    const char* name;
    int x;
    bool leave_first;  // moved off the button before letting go
    bool closed, minimised, maximised;
  } cases[] = {
      {"close", 385, false, true, false, false},
      {"close, let go elsewhere", 385, true, false, false, false},
      {"minimise", 350, false, false, true, false},
      {"maximise", 368, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    Pump();
    Press(c.x, 112);
    // 200, 150 lies in the client area, so the button is let go over no caption button and the
    // window must stay as it was.
    if (c.leave_first) InjectDesktopMouseMove(200, 150);
    Release();
    Pump();
    EXPECT_EQ(!IsWindow(w), c.closed);
    // A closed window has no state left to ask for and needs no destroying; the others go here so
    // that the next case starts with a window of its own.
    if (IsWindow(w)) {
      EXPECT_EQ(IsIconic(w) != FALSE, c.minimised);
      EXPECT_EQ(IsZoomed(w) != FALSE, c.maximised);
      DestroyWindow(w);
    }
  }
}

TEST_F(NonClientInput, AHeldButtonIsDrawnPushedAndAGreyedOneDoesNothing) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  Pump();
  // Same style and size as the window above, so the cells match it; they count from the window's
  // own corner, as the pixels of its store do.
  const nc::Layout l = nc::LayoutFor(WS_OVERLAPPEDWINDOW, 0, 300, 200, 0);
  const RECT face = nc::ButtonFace(l.close_cell);
  std::uint32_t seen = 0;
  // The press posts WM_USER and still gets its default handling, so the loop itself dispatches
  // WM_USER while the button is down, and the pixel read then is that of a pushed button. The test
  // against w keeps the second window below from overwriting the value.
  rec().SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCLBUTTONDOWN) PostMessage(hwnd, WM_USER, 0, 0);  // handled inside the tracking loop
    if (m == WM_USER && hwnd == w) {
      std::vector<std::uint32_t> px;
      int width = 0, height = 0;
      ReadWindowStore(w, &px, &width, &height);
      seen = px[static_cast<std::size_t>(face.top) * width + face.left];
      return 0;
    }
    return std::nullopt;
  });
  Press(385, 112);
  // Off the button before the release, so the press leaves w open.
  InjectDesktopMouseMove(200, 150);
  Release();
  Pump();
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  // A COLORREF has red in its low byte and the store has blue there, so the two are swapped before
  // comparing.
  EXPECT_EQ(seen, ((dark & 0xFF) << 16) | (dark & 0xFF00) | ((dark >> 16) & 0xFF));
  EXPECT_TRUE(IsWindow(w));

  WNDCLASS c{};
  c.style = CS_NOCLOSE;
  c.lpfnWndProc = RecordingProc;
  c.lpszClassName = "NoClose";
  RegisterClass(&c);
  // Placed exactly over w, so that the same point now hits the close button of this window.
  HWND n = Make("N", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0, "NoClose");
  Pump();
  Press(385, 112);
  Release();
  Key(n, VK_MENU);
  InjectKey(n, VK_MENU, true);
  InjectKey(n, 0x73, true);  // Alt+F4
  InjectKey(n, 0x73, false);
  InjectKey(n, VK_MENU, false);
  Pump();
  EXPECT_TRUE(IsWindow(n));
}

TEST_F(NonClientInput, DraggingTheCaptionMovesAndTheFrameSizes) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  Pump();
  // Drops the messages of creation and activation, so that the count below covers the drag alone.
  rec().Take();
  Press(200, 110);
  // 30 to the right and 40 down, which takes the corner from 100, 100 to 130, 140.
  InjectDesktopMouseMove(230, 150);
  Release();
  Pump();
  RECT r = WindowRect(w);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 140);
  auto records = rec().Take();
  EXPECT_EQ(Only(records, {WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE}).size(), 3u);

  // The right edge, then the bottom-left corner with the procedure holding a minimum width.
  // (Moves stay on the window: before the loop holds the capture, a point outside goes elsewhere.)
  Press(429, 200);
  InjectDesktopMouseMove(409, 200);
  Release();
  Pump();
  r = WindowRect(w);
  EXPECT_EQ(r.right - r.left, 280);
  auto sizing = Only(rec().Take(), {WM_SIZING});
  ASSERT_FALSE(sizing.empty());
  EXPECT_EQ(sizing[0].wparam, WMSZ_RIGHT);
  // The rectangle behind lparam is the proposed one, changed in place. Dragging the left edge from
  // 130 to 230 would leave 410 - 230 = 180, so left is put at 410 - 250 = 160. The right edge must
  // stay, as it is not the one being dragged. The bottom follows the mouse by 9, from 340 to 331.
  rec().SetHandler([](HWND, UINT m, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
    if (m != WM_SIZING) return std::nullopt;
    RECT* p = reinterpret_cast<RECT*>(lparam);
    if (p->right - p->left < 250) p->left = p->right - 250;
    return TRUE;
  });
  Press(131, 339);
  InjectDesktopMouseMove(231, 330);
  Release();
  Pump();
  r = WindowRect(w);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.bottom, 331);
}

TEST_F(NonClientInput, EscapePutsTheWindowBackAndTheKeyboardMovesBySteps) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  Pump();
  Press(399, 299);  // bottom-right corner
  InjectDesktopMouseMove(450, 350);
  // Injected ahead of the release, so the sizing is given up with the button still down.
  Key(w, VK_ESCAPE);
  Release();
  Pump();
  RECT r = WindowRect(w);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 300);

  // The system menu's Move: arrows of 8 pixels, Return keeps the place.
  Key(w, VK_RIGHT);
  Key(w, VK_RIGHT);
  Key(w, VK_DOWN);
  Key(w, VK_RETURN);
  SendMessage(w, WM_SYSCOMMAND, SC_MOVE, 0);
  r = WindowRect(w);
  EXPECT_EQ(r.left, 100 + 2 * nc::kKeyboardStep);
  EXPECT_EQ(r.top, 100 + nc::kKeyboardStep);
  // Size: the arrows move the bottom-right corner; Escape puts it back.
  Key(w, VK_RIGHT);
  Key(w, VK_ESCAPE);
  SendMessage(w, WM_SYSCOMMAND, SC_SIZE, 0);
  // The move left the right edge at 116 + 300 = 416, and the cancelled sizing must not change
  // that; one step to the left then makes it 408.
  EXPECT_EQ(WindowRect(w).right, 400 + 2 * nc::kKeyboardStep);
  Key(w, VK_LEFT);
  Key(w, VK_RETURN);
  SendMessage(w, WM_SYSCOMMAND, SC_SIZE, 0);
  EXPECT_EQ(WindowRect(w).right, 400 + nc::kKeyboardStep);
}

TEST_F(NonClientInput, DoubleClickOnTheCaptionMaximisesAndAltF4Closes) {
  ScopedManualClock clock(1000);
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  Pump();
  rec().SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The default handling would start a move loop that takes the release. The second press comes
    // as WM_NCLBUTTONDBLCLK, which this handler lets through to be maximised.
    if (m == WM_NCLBUTTONDOWN) return 0;  // no move loop
    return std::nullopt;
  });
  Press(200, 110);
  Release();
  Press(200, 110);
  Release();
  Pump();
  EXPECT_TRUE(IsZoomed(w));
  InjectKey(w, VK_MENU, true);
  InjectKey(w, 0x73, true);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(NonClientInput, AGreyedCloseCommandKeepsTheWindowFromTheButtonAndAltF4) {
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  // Greys the command in this one window's system menu, where CS_NOCLOSE does it for a whole
  // class.
  EnableMenuItem(GetSystemMenu(w, FALSE), static_cast<UINT>(SC_CLOSE), MF_BYCOMMAND | MF_GRAYED);
  Pump();
  Press(385, 112);
  Release();
  InjectKey(w, VK_MENU, true);
  InjectKey(w, 0x73, true);
  InjectKey(w, 0x73, false);
  InjectKey(w, VK_MENU, false);
  Pump();
  EXPECT_TRUE(IsWindow(w));
  // A menu bar takes its rows from the client area.
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&File");
  SetMenu(w, bar);
  // Neither size nor place changes, so SWP_FRAMECHANGED is what has the client area worked out
  // again with the menu bar in it.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.bottom, 200 - 4 - 19 - 19 - 4);
  // Top frame and caption end at 123, so y 128 falls in the 19 rows of the bar, 123 to 141.
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(110, 100 + 4 + 19 + 5)), HTMENU);
}

}  // namespace
}  // namespace platform::testing
