// Message orders of the non-client area and the input it routes, one row per user action, compared
// with what a recording window procedure saw (mouse moves, hit tests and cursor requests left out
// where the row is not about them).
#include <functional>

#include "platform/base/clock.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_input.h"
#include "platform/window/non_client_input.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_position.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Runs a table of user actions, each on a new pair of windows, and compares the messages the
// recording procedure saw with the row's list, in order. A is a captioned window at 100, 100 and B
// a small popup made after it, so B is active when the action starts. The action injects its
// input, which already sends some messages; Pump then dispatches the posted ones, and with them
// run the move, size and button loops. Windows, classes and records are set up anew after every
// row, while the clock only runs forward.
struct Row {
  const char* name;
  std::function<void(HWND a, HWND b)> action;
  // Messages dropped from the record before it is compared; one that is neither here nor in the
  // expected list makes the row fail.
  std::vector<UINT> left_out;
  // Window name, message, sent or posted, wparam and lparam. kAny stands where the value is not
  // compared, such as a pointer, and for WM_WINDOWPOSCHANGED the last column holds the SWP_ flags.
  std::vector<Expected> expected;
};

class NonClientSequence : public WindowTest {
 protected:
  static void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // Keeps the order of what remains, since the comparison depends on it.
  static std::vector<Recorded> Without(const std::vector<Recorded>& all, const std::vector<UINT>& left_out) {
    std::vector<Recorded> kept;
    for (const Recorded& r : all) {
      if (std::find(left_out.begin(), left_out.end(), r.message) == left_out.end()) kept.push_back(r);
    }
    return kept;
  }
};

// Byproducts of moving the mouse and looking up the icon, which would bury the messages most rows
// are about.
const std::vector<UINT> kNoise = {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_GETICON};
// A caption double click: the clicks and commands, and the size they give.
const std::vector<UINT> kCaptionNoise = {WM_NCHITTEST,     WM_SETCURSOR,     WM_MOUSEMOVE,        WM_NCMOUSEMOVE,
                                         WM_GETICON,       WM_ENTERSIZEMOVE, WM_CAPTURECHANGED,   WM_EXITSIZEMOVE,
                                         WM_NCCALCSIZE,    WM_WINDOWPOSCHANGED, WM_MOVE,          WM_PAINT,
                                         WM_NCPAINT,       WM_ERASEBKGND,    WM_MOUSEACTIVATE,    WM_NCACTIVATE,
                                         WM_ACTIVATE,      WM_KILLFOCUS,     WM_SETFOCUS};
// Combined with a repeat count of 1 and the scan code in bits 16 to 23, so the release of key A,
// scan code 0x1E, reads 0xC01E0001.
constexpr LPARAM kKeyUp = LPARAM(0xC0000000u);  // previous state and transition bits

TEST_F(NonClientSequence, EachUserActionSendsItsMessagesInOrder) {
  ScopedManualClock clock(1000);
  // In A's caption row, which covers y 104 to 121, and clear of the buttons at its right end.
  const LPARAM caption = MAKELPARAM(150, 110);
  const std::vector<Row> rows = {
      {"a click in the client area of an inactive window",
       [](HWND, HWND) {
         // The client area starts at 104, 123, behind a 4-pixel frame and a 19-pixel caption, so
         // 150, 200 on the screen arrives as 46, 77 in the button messages. Hit tests and cursor
         // requests stay in this row to show that the activation comes between them and before the
         // posted press.
         InjectDesktopMouseMove(150, 200);
         InjectDesktopMouseButton(MouseButton::kLeft, true);
         InjectDesktopMouseButton(MouseButton::kLeft, false);
       },
       {WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_GETICON},
       {{"A", WM_NCHITTEST, kSent, 0, MAKELPARAM(150, 200)},
        {"A", WM_SETCURSOR, kSent, W("A"), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {"A", WM_NCHITTEST, kSent, 0, MAKELPARAM(150, 200)},
        {"A", WM_MOUSEACTIVATE, kSent, W("A"), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {"B", WM_NCACTIVATE, kSent, FALSE, 0},
        {"B", WM_ACTIVATE, kSent, WA_INACTIVE, W("A")},
        {"B", WM_KILLFOCUS, kSent, 0, 0},
        {"A", WM_NCACTIVATE, kSent, TRUE, 0},
        {"A", WM_ACTIVATE, kSent, WA_CLICKACTIVE, W("B")},
        {"A", WM_SETFOCUS, kSent, 0, 0},
        {"A", WM_SETCURSOR, kSent, W("A"), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {"A", WM_NCHITTEST, kSent, 0, MAKELPARAM(150, 200)},
        {"A", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(46, 77)},
        {"A", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(46, 77)}}},
      {"the close button",
       [](HWND, HWND) {
         // Over the close cell. The posted press starts the button loop, which paints the button
         // pushed, takes the release, gives up the capture and paints again before SC_CLOSE is
         // sent. B is activated with a zero lparam at the end, as A no longer exists by then.
         InjectDesktopMouseMove(385, 112);
         InjectDesktopMouseButton(MouseButton::kLeft, true);
         InjectDesktopMouseButton(MouseButton::kLeft, false);
       },
       kNoise,
       {{"A", WM_MOUSEACTIVATE, kSent, W("A"), MAKELPARAM(HTCLOSE, WM_NCLBUTTONDOWN)},
        {"B", WM_NCACTIVATE, kSent, FALSE, 0},
        {"B", WM_ACTIVATE, kSent, WA_INACTIVE, W("A")},
        {"B", WM_KILLFOCUS, kSent, 0, 0},
        {"A", WM_NCACTIVATE, kSent, TRUE, 0},
        {"A", WM_ACTIVATE, kSent, WA_CLICKACTIVE, W("B")},
        {"A", WM_SETFOCUS, kSent, 0, 0},
        {"A", WM_NCLBUTTONDOWN, kPosted, HTCLOSE, MAKELPARAM(385, 112)},
        {"A", WM_NCPAINT, kSent, 1, 0},  // pushed; the loop takes the button's release
        {"A", WM_CAPTURECHANGED, kSent, 0, 0},
        {"A", WM_NCPAINT, kSent, 1, 0},
        {"A", WM_SYSCOMMAND, kSent, SC_CLOSE, MAKELPARAM(385, 112)},
        {"A", WM_CLOSE, kSent, 0, 0},
        {"A", WM_NCACTIVATE, kSent, FALSE, 0},
        {"A", WM_ACTIVATE, kSent, WA_INACTIVE, 0},
        {"A", WM_KILLFOCUS, kSent, 0, 0},
        {"A", WM_DESTROY, kSent, 0, 0},
        {"A", WM_NCDESTROY, kSent, 0, 0},
        {"B", WM_NCACTIVATE, kSent, TRUE, 0},
        {"B", WM_ACTIVATE, kSent, WA_ACTIVE, 0},
        {"B", WM_SETFOCUS, kSent, 0, 0}}},
      {"a drag of the caption",
       [](HWND a, HWND) {
         // Activates A and throws away the messages of doing so, so that the row begins with the
         // drag itself.
         SetActiveWindow(a);
         Recorder::Instance().Take();
         InjectDesktopMouseMove(150, 110);
         InjectDesktopMouseButton(MouseButton::kLeft, true);
         // 10 to the right and 20 down. WM_MOVE reports the corner of the client area, not of the
         // window, so 104, 123 becomes 114, 143. No WM_NCLBUTTONUP follows, because the move loop
         // takes the release.
         InjectDesktopMouseMove(160, 130);
         InjectDesktopMouseButton(MouseButton::kLeft, false);
       },
       kNoise,
       {{"A", WM_NCLBUTTONDOWN, kPosted, HTCAPTION, caption},
        {"A", WM_SYSCOMMAND, kSent, SC_MOVE | HTCAPTION, caption},
        {"A", WM_ENTERSIZEMOVE, kSent, 0, 0},
        {"A", WM_MOVING, kSent, 0, kAny},
        {"A", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE},
        {"A", WM_MOVE, kSent, 0, MAKELPARAM(114, 143)},
        {"A", WM_CAPTURECHANGED, kSent, 0, 0},
        {"A", WM_EXITSIZEMOVE, kSent, 0, 0}}},
      {"a drag of the bottom edge",
       [](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         // 299 is the last row of a window that spans 100 to 300, so the press lands on the bottom
         // edge.
         InjectDesktopMouseMove(200, 299);
         InjectDesktopMouseButton(MouseButton::kLeft, true);
         // 10 pixels up leaves a window of 300 x 190. Less 8 for the side frames and 27 for frames
         // and caption, WM_SIZE reports a client area of 292 x 163.
         InjectDesktopMouseMove(200, 289);
         InjectDesktopMouseButton(MouseButton::kLeft, false);
       },
       kNoise,
       {{"A", WM_NCLBUTTONDOWN, kPosted, HTBOTTOM, MAKELPARAM(200, 299)},
        {"A", WM_SYSCOMMAND, kSent, SC_SIZE | WMSZ_BOTTOM, MAKELPARAM(200, 299)},
        {"A", WM_ENTERSIZEMOVE, kSent, 0, 0},
        {"A", WM_SIZING, kSent, WMSZ_BOTTOM, kAny},
        {"A", WM_NCCALCSIZE, kSent, TRUE, kAny},
        {"A", WM_WINDOWPOSCHANGED, kSent, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE},
        {"A", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(292, 163)},
        {"A", WM_CAPTURECHANGED, kSent, 0, 0},
        {"A", WM_EXITSIZEMOVE, kSent, 0, 0},
        {"A", WM_PAINT, kPosted, 0, 0},
        {"A", WM_NCPAINT, kSent, 1, 0},
        {"A", WM_ERASEBKGND, kSent, kAny, 0}}},
      {"Alt+F4",
       [](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         InjectDesktopKey(VK_MENU, true);
         // The close comes from the press alone, so neither key is let go. Bit 29 in both lparams
         // says that Alt is down, and SC_CLOSE is posted here with no position, whereas the close
         // button sends it with the mouse position.
         InjectDesktopKey(0x73, true);
       },
       kNoise,
       {{"A", WM_SYSKEYDOWN, kPosted, VK_MENU, 1 | (0x38 << 16) | (1 << 29)},
        {"A", WM_SYSKEYDOWN, kPosted, 0x73, 1 | (0x3E << 16) | (1 << 29)},
        {"A", WM_SYSCOMMAND, kPosted, SC_CLOSE, 0},
        {"A", WM_CLOSE, kSent, 0, 0},
        {"A", WM_NCACTIVATE, kSent, FALSE, 0},
        {"A", WM_ACTIVATE, kSent, WA_INACTIVE, 0},
        {"A", WM_KILLFOCUS, kSent, 0, 0},
        {"A", WM_DESTROY, kSent, 0, 0},
        {"A", WM_NCDESTROY, kSent, 0, 0},
        {"B", WM_NCACTIVATE, kSent, TRUE, 0},
        {"B", WM_ACTIVATE, kSent, WA_ACTIVE, 0},
        {"B", WM_SETFOCUS, kSent, 0, 0}}},
      {"a frame change",
       [](HWND a, HWND) {
         // A stays inactive and keeps its size, so there is a new frame calculation and a repaint
         // of the frame but no WM_SIZE, no activation and no erasing of the client area.
         SetWindowPos(a, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
       },
       kNoise,
       {{"A", WM_NCCALCSIZE, kSent, TRUE, kAny},
        {"A", WM_WINDOWPOSCHANGED, kSent, 0,
         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED},
        {"A", WM_PAINT, kPosted, 0, 0},
        {"A", WM_NCPAINT, kSent, 1, 0}}},
      {"key A down and up",
       [](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         // WM_CHAR comes from the TranslateMessage call in Pump and repeats the lparam of the
         // press. It has to arrive before WM_KEYUP, although the release is already injected when
         // the press is translated.
         InjectDesktopKey('A', true);
         InjectDesktopKey('A', false);
       },
       kNoise,
       {{"A", WM_KEYDOWN, kPosted, 'A', 1 | (0x1E << 16)},
        {"A", WM_CHAR, kPosted, 'a', 1 | (0x1E << 16)},
        {"A", WM_KEYUP, kPosted, 'A', kKeyUp | 1 | (0x1E << 16)}}},
      {"key A with SHIFT down",
       [](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         // All four events are injected before Pump runs, so the capital letter shows that
         // translation uses the state of SHIFT as it was at the press and not as it is after the
         // last release. The key messages carry the same 'A' as without SHIFT, and SHIFT itself
         // gives no character.
         InjectDesktopKey(VK_SHIFT, true);
         InjectDesktopKey('A', true);
         InjectDesktopKey('A', false);
         InjectDesktopKey(VK_SHIFT, false);
       },
       kNoise,
       {{"A", WM_KEYDOWN, kPosted, VK_SHIFT, 1 | (0x2A << 16)},
        {"A", WM_KEYDOWN, kPosted, 'A', 1 | (0x1E << 16)},
        {"A", WM_CHAR, kPosted, 'A', 1 | (0x1E << 16)},
        {"A", WM_KEYUP, kPosted, 'A', kKeyUp | 1 | (0x1E << 16)},
        {"A", WM_KEYUP, kPosted, VK_SHIFT, kKeyUp | 1 | (0x2A << 16)}}},
      {"text of two bytes",
       [](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         // Each byte becomes a WM_CHAR of its own, with no key messages around it. The first must
         // arrive as 0xE9, not sign-extended as a signed char would be.
         InjectDesktopText("\xE9\x80");
       },
       kNoise,
       {{"A", WM_CHAR, kPosted, 0xE9, 1}, {"A", WM_CHAR, kPosted, 0x80, 1}}},
      {"a second press soon and near on a double-click class",
       [&clock](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         InjectDesktopMouseMove(150, 200);
         InjectDesktopMouseButton(MouseButton::kLeft, true);
         InjectDesktopMouseButton(MouseButton::kLeft, false);
         // A gap of 500 milliseconds still has to count as a double click.
         clock.Advance(500);
         // 2 pixels off in each direction is still near enough. The second press becomes
         // WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, at 152 - 104 = 48 and 198 - 123 = 75.
         InjectDesktopMouseMove(152, 198);  // the double-click area is 4 pixels wide, centred
         InjectDesktopMouseButton(MouseButton::kLeft, true);
         InjectDesktopMouseButton(MouseButton::kLeft, false);
       },
       kNoise,
       {{"A", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(46, 77)},
        {"A", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(46, 77)},
        {"A", WM_LBUTTONDBLCLK, kPosted, MK_LBUTTON, MAKELPARAM(48, 75)},
        {"A", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(48, 75)}}},
      {"a second press 3 pixels away",
       [&clock](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         InjectDesktopMouseMove(150, 200);
         InjectDesktopMouseButton(MouseButton::kLeft, true);
         InjectDesktopMouseButton(MouseButton::kLeft, false);
         clock.Advance(100);
         // The time is well within the limit, so the distance of 3 pixels alone makes this a plain
         // press, at 153 - 104 = 49.
         InjectDesktopMouseMove(153, 200);
         InjectDesktopMouseButton(MouseButton::kLeft, true);
       },
       kNoise,
       {{"A", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(46, 77)},
        {"A", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(46, 77)},
        {"A", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(49, 77)}}},
      {"caption double clicks maximise, then restore",
       [&clock](HWND a, HWND) {
         SetActiveWindow(a);
         Recorder::Instance().Take();
         // The first round maximises and the second restores. In the first, the move loop takes
         // the release of the single press; in the second no loop starts, so that release arrives
         // as WM_NCLBUTTONUP.
         for (int y : {110, 10}) {  // the caption of the maximised window lies at the top
           InjectDesktopMouseMove(150, y);
           for (int press = 0; press < 2; ++press) {
             InjectDesktopMouseButton(MouseButton::kLeft, true);
             InjectDesktopMouseButton(MouseButton::kLeft, false);
             // Keeps the two presses 100 milliseconds apart, near enough for a double click.
             clock.Advance(100);
           }
           // The window has to be maximised before the next round injects at y 10, since the press
           // goes to whatever lies under the mouse at that moment.
           NonClientSequence::Pump();
           // Keeps the next round's first press from joining this round's clicks.
           clock.Advance(1000);
         }
       },
       kCaptionNoise,
       {{"A", WM_NCLBUTTONDOWN, kPosted, HTCAPTION, caption},
        {"A", WM_SYSCOMMAND, kSent, SC_MOVE | HTCAPTION, caption},
        {"A", WM_NCLBUTTONDBLCLK, kPosted, HTCAPTION, caption},
        {"A", WM_SYSCOMMAND, kSent, SC_MAXIMIZE, caption},
        {"A", WM_SIZE, kSent, SIZE_MAXIMIZED, kAny},
        {"A", WM_NCLBUTTONUP, kPosted, HTCAPTION, caption},
        {"A", WM_NCLBUTTONDOWN, kPosted, HTCAPTION, MAKELPARAM(150, 10)},
        {"A", WM_SYSCOMMAND, kSent, SC_MOVE | HTCAPTION, MAKELPARAM(150, 10)},
        {"A", WM_NCLBUTTONUP, kPosted, HTCAPTION, MAKELPARAM(150, 10)},  // a maximised window does not move
        {"A", WM_NCLBUTTONDBLCLK, kPosted, HTCAPTION, MAKELPARAM(150, 10)},
        {"A", WM_SYSCOMMAND, kSent, SC_RESTORE, MAKELPARAM(150, 10)},
        {"A", WM_SIZE, kSent, SIZE_RESTORED, MAKELPARAM(292, 173)},
        {"A", WM_NCLBUTTONUP, kPosted, HTCAPTION, MAKELPARAM(150, 10)}}},
      {"a caption double click on a class without double clicks",
       [&clock](HWND, HWND) {
         // Lies over A at the same place, so the caption point hits it instead. Double clicks on
         // the frame do not depend on CS_DBLCLKS, so the caption answers as it does for A.
         HWND c = CreateWindowEx(0, "PlainRecorder", "C", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
         // The expected list refers to windows by name, and this one is not made through Make.
         Recorder::Instance().Name(c, "C");
         NonClientSequence::Pump();
         Recorder::Instance().Take();
         InjectDesktopMouseMove(150, 110);
         for (int press = 0; press < 2; ++press) {
           InjectDesktopMouseButton(MouseButton::kLeft, true);
           InjectDesktopMouseButton(MouseButton::kLeft, false);
           clock.Advance(100);
         }
       },
       kCaptionNoise,
       {{"C", WM_NCLBUTTONDOWN, kPosted, HTCAPTION, caption},
        {"C", WM_SYSCOMMAND, kSent, SC_MOVE | HTCAPTION, caption},
        {"C", WM_NCLBUTTONDBLCLK, kPosted, HTCAPTION, caption},
        {"C", WM_SYSCOMMAND, kSent, SC_MAXIMIZE, caption},
        {"C", WM_SIZE, kSent, SIZE_MAXIMIZED, kAny},
        {"C", WM_NCLBUTTONUP, kPosted, HTCAPTION, caption}}},
      {"a small icon",
       [](HWND a, HWND) { SendMessage(a, WM_SETICON, ICON_SMALL, 0); },
       kNoise,
       {{"A", WM_SETICON, kSent, ICON_SMALL, 0}, {"A", WM_PAINT, kPosted, 0, 0}, {"A", WM_NCPAINT, kSent, 1, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The order matters: B comes second and takes the activation, which the rows that click on an
    // inactive A rely on.
    HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    HWND b = Make("B", WS_POPUP | WS_VISIBLE, 600, 600, 50, 50);
    Pump();
    // What creation and the first painting recorded is no part of the row.
    rec().Take();
    row.action(a, b);
    Pump();
    ExpectSequence(Without(rec().Take(), row.left_out), row.expected);
    // The desktop is cleared first and the classes are registered after it, so that the next Make
    // finds them.
    headless::ResetDesktop();
    rec().Reset();
    RegisterRecordingClasses();
    // Several rows press at 150, 200 one after the other; without the gap the first press of a row
    // could count as the second half of a double click.
    clock.Advance(1000);
  }
}

}  // namespace
}  // namespace platform::testing
