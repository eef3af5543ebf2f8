// Input at desktop points: hit testing, the window that takes the event, mouse activation, the
// cursor a window chooses, the capture and the queue's merged moves.
#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/desktop_input.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_class.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Apart from the cursor test, these tests pump the queue and throw away the records before they
// inject anything, so the messages of window creation and activation do not mix with the expected
// ones. Injection sends hit tests, activation and cursor messages at once; mouse and key messages
// are posted and reach a window only with the next Pump.
class InputRouting : public WindowTest {
 protected:
  // Empties the queue without blocking: PeekMessage returns FALSE once nothing is left. The null
  // window takes messages for every window of the thread. There is no TranslateMessage, so keys
  // make no character messages.
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // The move comes first because the button calls take no point: they act where the cursor was
  // left. Nothing is delivered until the caller pumps.
  static void Click(int x, int y) {
    InjectDesktopMouseMove(x, y);
    InjectDesktopMouseButton(MouseButton::kLeft, true);
    InjectDesktopMouseButton(MouseButton::kLeft, false);
  }
  // Besides the posted mouse messages the list holds the sent ones, such as WM_NCHITTEST and
  // WM_SETCURSOR. An expected sequence without them therefore proves that they were not sent.
  static const std::vector<UINT>& MouseMessages() {
    static const std::vector<UINT> m = {WM_NCHITTEST,     WM_MOUSEACTIVATE, WM_SETCURSOR,   WM_LBUTTONDOWN,
                                        WM_LBUTTONUP,     WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_MOUSEMOVE,
                                        WM_NCMOUSEMOVE,   WM_NCACTIVATE,    WM_CAPTURECHANGED};
    return m;
  }
};

TEST_F(InputRouting, AClickOnAnInactiveCaptionActivatesAndBecomesANonClientMessage) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100);
  // Created last, so it takes the activation from A, and placed clear of A so that it does not
  // cover the point clicked.
  Make("B", WS_POPUP | WS_VISIBLE, 400, 400, 50, 50);
  Pump();
  rec().Take();
  // Ten pixels below A's top edge at 100, which is inside its caption.
  InjectDesktopMouseMove(150, 110);
  InjectDesktopMouseButton(MouseButton::kLeft, true);
  // Checked before Pump: the activation belongs to the injection and does not wait for the posted
  // button message.
  EXPECT_EQ(GetActiveWindow(), a);
  // Set only after the injection, so the hit test, the activation and the cursor got their default
  // answers. A nullopt leaves a message to its normal handling.
  rec().SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCLBUTTONDOWN) return 0;  // no move loop in this test
    return std::nullopt;
  });
  Pump();
  // Hit tests and non-client messages carry desktop coordinates, so A's position is not
  // subtracted.
  const LPARAM at = MAKELPARAM(150, 110);
  // Two messages are sent for the move and three for the press, then both posted ones follow in
  // queue order. WM_LBUTTONDOWN is in the filter to show that no client message is made as well.
  ExpectSequence(Only(rec().Take(), {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_NCLBUTTONDOWN, WM_NCMOUSEMOVE,
                                     WM_LBUTTONDOWN}),
                 {{"A", WM_NCHITTEST, kSent, 0, at},
                  {"A", WM_SETCURSOR, kSent, W("A"), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE)},
                  {"A", WM_NCHITTEST, kSent, 0, at},
                  {"A", WM_MOUSEACTIVATE, kSent, W("A"), MAKELPARAM(HTCAPTION, WM_NCLBUTTONDOWN)},
                  {"A", WM_SETCURSOR, kSent, W("A"), MAKELPARAM(HTCAPTION, WM_NCLBUTTONDOWN)},
                  {"A", WM_NCMOUSEMOVE, kPosted, HTCAPTION, at},
                  {"A", WM_NCLBUTTONDOWN, kPosted, HTCAPTION, at}});
}

TEST_F(InputRouting, TransparentNowhereAndDisabledWindowsPassThePointOn) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND top = Make("T", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, p);
  HWND below = Make("U", WS_CHILD | WS_VISIBLE, 10, 10, 80, 80, p);
  HWND off = Make("D", WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 100, 50, 50, p);
  HWND lone = Make("L", WS_POPUP | WS_VISIBLE, 300, 0, 100, 100);
  // T and U overlap at (20, 20), so the cases below depend on T lying directly above U.
  ASSERT_EQ(GetWindow(top, GW_HWNDNEXT), below);
  std::map<HWND, LRESULT> answers;
  // The handler holds the map by reference, so assigning to it switches the answers for each case.
  // The count check comes first because operator[] would insert 0, which is HTNOWHERE, for a
  // window that has no entry.
  rec().SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST && answers.count(hwnd)) return answers[hwnd];
    return std::nullopt;
  });
  struct Case {
    const char* name;
    std::map<HWND, LRESULT> answers;
    int x, y;
    const char* taker;  // null: nobody
  } cases[] = {
      {"the topmost child", {}, 20, 20, "T"},
      {"transparent: the sibling below", {{top, HTTRANSPARENT}}, 20, 20, "U"},
      {"transparent twice: the parent", {{top, HTTRANSPARENT}, {below, HTTRANSPARENT}}, 20, 20, "P"},
      {"nowhere delivers nothing", {{top, HTNOWHERE}}, 20, 20, nullptr},
      {"error delivers nothing", {{top, HTERROR}}, 20, 20, nullptr},
      {"a disabled child leaves it to its parent", {}, 120, 120, "P"},
      {"a transparent top-level window with nothing below", {{lone, HTTRANSPARENT}}, 350, 50, nullptr},
  };
  (void)off;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers = c.answers;
    Pump();
    // Drops what the previous case or the creation of the windows left behind.
    rec().Take();
    InjectDesktopMouseMove(c.x, c.y);
    // The return value tells whether some window took the press, so it is false for the cases
    // without a taker.
    EXPECT_EQ(InjectDesktopMouseButton(MouseButton::kLeft, true), c.taker != nullptr);
    // Released in every case, so that the next one starts with the button up.
    InjectDesktopMouseButton(MouseButton::kLeft, false);
    Pump();
    auto downs = Only(rec().Take(), {WM_LBUTTONDOWN});
    if (!c.taker) {
      EXPECT_TRUE(downs.empty());
    } else {
      ASSERT_EQ(downs.size(), 1u);
      EXPECT_EQ(rec().NameOf(downs[0].hwnd), c.taker);
    }
  }
}

TEST_F(InputRouting, MouseActivateAsksTheParentFirstAndMayEatTheClick) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, a);
  HWND b = Make("B", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  // B was created last and is active. WM_MOUSEACTIVATE is sent only for a click into an inactive
  // window, so the cases need this.
  ASSERT_EQ(GetActiveWindow(), b);
  LRESULT parent_answer = 0;
  // No MA_ answer is 0, so 0 can stand for "do not override" and leaves A to its default handling.
  rec().SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_MOUSEACTIVATE && hwnd == a && parent_answer) return parent_answer;
    return std::nullopt;
  });
  struct Case {
    LRESULT parent_answer;
    HWND active_after;
    bool click_seen;
  } cases[] = {
      {MA_NOACTIVATEANDEAT, b, false},
      {MA_NOACTIVATE, b, true},
      {MA_ACTIVATEANDEAT, a, false},
      {0, a, true},  // the default: activate
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.parent_answer);
    // The previous case may have left A active, and then the next click would not ask at all.
    SetActiveWindow(b);
    parent_answer = k.parent_answer;
    Pump();
    rec().Take();
    Click(20, 20);
    Pump();
    EXPECT_EQ(GetActiveWindow(), k.active_after);
    // Taking the records empties the recorder, so they are kept here and filtered twice.
    auto records = rec().Take();
    auto asks = Only(records, {WM_MOUSEACTIVATE});
    ASSERT_EQ(asks.size(), 2u);  // the child, then its parent
    EXPECT_EQ(asks[0].hwnd, c);
    EXPECT_EQ(asks[1].hwnd, a);
    // Repeated clicks at one point may pair up as double clicks, so either message counts as the
    // press.
    EXPECT_EQ(Only(records, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}).size(), k.click_seen ? 1u : 0u);
  }
}

TEST_F(InputRouting, SetCursorShowsTheClassCursorInsideAndSizingCursorsOnTheFrame) {
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
  wc.lpszClassName = "Crossed";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = Make("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100, nullptr, 0, "Crossed");
  // The window covers x 100 to 299 and y 100 to 199. So (101, 150) is on the left edge, (299, 101)
  // in the top right corner, (150, 110) in the caption and (200, 150) in the client area.
  struct Case {
    int x, y;
    const CHAR* cursor;
  } cases[] = {
      {200, 150, IDC_CROSS},    {101, 150, IDC_SIZEWE},   {200, 101, IDC_SIZENS},
      {101, 101, IDC_SIZENWSE}, {299, 101, IDC_SIZENESW}, {150, 110, IDC_ARROW},
  };
  // No Pump is needed, as WM_SETCURSOR is sent during the move.
  for (const Case& c : cases) {
    InjectDesktopMouseMove(c.x, c.y);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.cursor)) << c.x << "," << c.y;
  }
  // A parent that answers TRUE decides for its children.
  HWND child = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w);
  // The child's default handling asks its parent first, and TRUE ends the matter before the
  // child's class cursor is set.
  rec().SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_SETCURSOR && hwnd == w) return TRUE;
    return std::nullopt;
  });
  // Starts without a cursor, so one set by anybody during the move would show.
  SetCursor(nullptr);
  InjectDesktopMouseMove(110, 130);
  EXPECT_EQ(GetCursor(), nullptr);
  (void)child;
}

TEST_F(InputRouting, TheCaptureTakesEveryMouseMessageInItsClientCoordinates) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Make("B", WS_POPUP | WS_VISIBLE, 200, 200, 100, 100);
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  Pump();
  rec().Take();
  // The point lies over B, whose client coordinates would be (50, 60). A sits at the desktop
  // origin, so its own are (250, 260).
  Click(250, 260);
  Pump();
  // No hit test, activation or cursor message appears while the capture is held. The key state is
  // that after the event: MK_LBUTTON on the press, 0 on the release.
  ExpectSequence(Only(rec().Take(), MouseMessages()),
                 {{"A", WM_MOUSEMOVE, kPosted, 0, MAKELPARAM(250, 260)},
                  {"A", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(250, 260)},
                  {"A", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(250, 260)}});
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  // The loser is told who follows: A hears of B, and B hears 0 on the release. Gaining the capture
  // sends nothing, and no Pump is needed for these sent messages.
  ExpectSequence(Only(rec().Take(), {WM_CAPTURECHANGED}),
                 {{"A", WM_CAPTURECHANGED, kSent, 0, W("B")}, {"B", WM_CAPTURECHANGED, kSent, 0, 0}});
  // B no longer holds the capture, while A holds it when destroyed below, so the last check shows
  // that destruction gives it up.
  DestroyWindow(b);
  EXPECT_EQ(SetCapture(a), nullptr);
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputRouting, QueuedMovesMergeUntilAButtonComesBetween) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  rec().Take();
  // Three moves become one at (3, 3). The press keeps its place in the order, so the two later
  // moves merge only with each other, into (5, 5) with MK_LBUTTON set.
  InjectMouseMove(w, 1, 1);
  InjectMouseMove(w, 2, 2);
  InjectMouseMove(w, 3, 3);
  InjectMouseButton(w, MouseButton::kLeft, true, 3, 3);
  InjectMouseMove(w, 4, 4);
  InjectMouseMove(w, 5, 5);
  Pump();
  ExpectSequence(Only(rec().Take(), MouseMessages()),
                 {{"W", WM_MOUSEMOVE, kPosted, 0, MAKELPARAM(3, 3)},
                  {"W", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(3, 3)},
                  {"W", WM_MOUSEMOVE, kPosted, MK_LBUTTON, MAKELPARAM(5, 5)}});
}

TEST_F(InputRouting, TheWheelClimbsFromTheFocusToItsParents) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c = Make("C", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, p);
  SetFocus(c);
  Pump();
  rec().Take();
  // The wheel call takes no point, so this move sets the one that its message carries.
  InjectDesktopMouseMove(10, 10);
  EXPECT_TRUE(InjectDesktopMouseWheel(-120));
  Pump();
  auto wheels = Only(rec().Take(), {WM_MOUSEWHEEL});
  // One notch gives two records because C's default handling passes the message on to P.
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].hwnd, c);
  EXPECT_EQ(wheels[1].hwnd, p);
  // HIWORD is unsigned: without the cast to short, -120 would read as 65416.
  EXPECT_EQ(static_cast<short>(HIWORD(wheels[1].wparam)), -120);
  EXPECT_EQ(wheels[1].lparam, MAKELPARAM(10, 10));
}

TEST_F(InputRouting, KeysWithoutFocusGoToTheActiveWindowAsSystemKeysWithScanCodes) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // Takes the focus away but leaves W active, which is what sends keys to it as system keys.
  SetFocus(nullptr);
  Pump();
  rec().Take();
  InjectDesktopKey(VK_LEFT, true);
  InjectDesktopKey(VK_LEFT, false);
  Pump();
  // Repeat count 1 in the low word, the scan code from bit 16 and the extended flag in bit 24 make
  // 0x014B0001. Bit 29 stays clear, as Alt is not held.
  const LPARAM left = 1 | (0x4B << 16) | (1 << 24);  // extended key
  // The plain key messages are in the filter to show that none arrive. The release adds bit 30,
  // the key was down, and bit 31, it is going up, which gives 0xC14B0001.
  ExpectSequence(Only(rec().Take(), {WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP}),
                 {{"W", WM_SYSKEYDOWN, kPosted, VK_LEFT, left},
                  {"W", WM_SYSKEYUP, kPosted, VK_LEFT, left | (1 << 30) | (1u << 31)}});
  (void)w;
}

}  // namespace
}  // namespace platform::testing
