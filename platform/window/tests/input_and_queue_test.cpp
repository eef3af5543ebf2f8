// Input fed through the test driver, key translation, and the order and filters of the queue.
#include "platform/base/clock.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/tests/test_threads.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/window/input_injection.h"
#include "platform/window/tests/support/pump_thread.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Drives one thread's message queue with injected keys and mouse input, posted messages and sends
// from other threads, and checks what comes out, in which order and with which parameters. Input
// and posts wait in the queue until a test takes them; TranslateMessage adds character messages
// behind key-downs, and DispatchMessage hands the result to a window procedure, where the recorder
// notes it. Tests therefore empty the recorder after creating windows, feed the queue, pump it and
// then compare. Others stop between taking and dispatching a message to change the window or its
// procedure.
class InputAndQueue : public WindowTest {
 protected:
  // Runs until the queue is empty. Translation comes before dispatch and queues the character
  // message, which this same loop then takes.
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
};

TEST_F(InputAndQueue, KeysAreTranslatedIntoCharacters) {
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  rec().Take();
  InjectKey(w, VK_SHIFT, true);
  InjectKey(w, 'A', true);
  InjectKey(w, 'A', true);  // auto-repeat
  InjectKey(w, 'A', false);
  InjectKey(w, VK_SHIFT, false);
  InjectKey(w, '2', true);
  InjectKey(w, VK_MENU, true);
  InjectKey(w, VK_F1 + 3, true);  // Alt+F4
  Pump();
  // The low word is the repeat count 1; bit 30 says the key was down before, bit 31 that it is
  // being released, and bit 29 below that Alt is held. The unsigned 1u keeps bit 31 from being
  // sign-extended into a 64-bit LPARAM.
  const LPARAM first = 1, repeat = 1 | (1 << 30), up = 1 | (1 << 30) | (1u << 31);
  const LPARAM alt = 1 | (1 << 29);
  // The scan code goes into bits 16 to 23: scan(repeat, 0x1E) is 0x401E0001.
  auto scan = [](LPARAM bits, LPARAM code) { return bits | (code << 16); };  // the key's scan code
  ExpectSequence(Only(rec().Take(), {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN}),
                 {{"W", WM_KEYDOWN, kPosted, VK_SHIFT, scan(first, 0x2A)},
                  {"W", WM_KEYDOWN, kPosted, 'A', scan(first, 0x1E)},
                  {"W", WM_CHAR, kPosted, 'A', scan(first, 0x1E)},
                  {"W", WM_KEYDOWN, kPosted, 'A', scan(repeat, 0x1E)},
                  {"W", WM_CHAR, kPosted, 'A', scan(repeat, 0x1E)},
                  {"W", WM_KEYUP, kPosted, 'A', scan(up, 0x1E)},
                  {"W", WM_KEYUP, kPosted, VK_SHIFT, scan(up, 0x2A)},
                  {"W", WM_KEYDOWN, kPosted, '2', scan(first, 0x03)},
                  {"W", WM_CHAR, kPosted, '2', scan(first, 0x03)},
                  {"W", WM_SYSKEYDOWN, kPosted, VK_MENU, scan(alt, 0x38)},
                  {"W", WM_SYSKEYDOWN, kPosted, VK_F1 + 3, scan(alt, 0x3E)}});
}

// A key-down injected with the text the keyboard typed types that text and nothing of the US
// table; a key-down without text keeps the table, and a key-down never translated leaves no text
// behind for the next one.
TEST_F(InputAndQueue, KeysWithTextTypeTheirTextOnly) {
  // The clock stands still, so equal presses carry equal times and the time cannot tell their
  // texts apart.
  ScopedManualClock clock(1000);
  HWND w = Make("W", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  rec().Take();
  InjectKeyWithText(w, '1', "&");  // the US '1' key of a French keyboard
  InjectKey(w, '1', false);
  InjectKeyWithText(w, '1', "&");  // the same press again within the millisecond
  InjectKey(w, '1', false);
  // One byte above 0x7F: the character must arrive as 0xE9, not as a sign-extended negative value.
  InjectKeyWithText(w, '2', "\xE9");
  InjectKey(w, '2', false);
  // Two characters from one key-down give two WM_CHAR messages, in text order.
  InjectKeyWithText(w, 'Q', "^q");  // a dead key's accent that combines with nothing
  InjectKey(w, 'Q', false);
  InjectKey(w, VK_RETURN, true);  // no text: the table's carriage return
  InjectKey(w, VK_RETURN, false);
  InjectKey(w, VK_CONTROL, true);  // AltGr: typed text, though the key-down is a system key's
  InjectKey(w, VK_MENU, true);
  InjectKeyWithText(w, '0', "@");
  InjectKey(w, '0', false);
  // Control is released before Alt, so the next key is pressed with Alt alone and its text arrives
  // as WM_SYSCHAR rather than WM_CHAR.
  InjectKey(w, VK_CONTROL, false);
  InjectKeyWithText(w, 'A', "a");  // Alt alone: a system character
  InjectKey(w, 'A', false);
  InjectKey(w, VK_MENU, false);
  Pump();
  // Taking the records also empties them, so the second call sees just what came after the first.
  auto chars = [&] {
    std::vector<std::pair<UINT, WPARAM>> typed;
    for (const auto& m : Only(rec().Take(), {WM_CHAR, WM_SYSCHAR})) typed.emplace_back(m.message, m.wparam);
    return typed;
  };
  using Typed = std::vector<std::pair<UINT, WPARAM>>;
  EXPECT_EQ(chars(), (Typed{{WM_CHAR, '&'}, {WM_CHAR, '&'}, {WM_CHAR, 0xE9}, {WM_CHAR, '^'}, {WM_CHAR, 'q'},
                            {WM_CHAR, '\r'}, {WM_CHAR, '@'}, {WM_SYSCHAR, 'a'}}));

  // Taken without translation: the next press of the key types by the table.
  InjectKeyWithText(w, 'A', "b");
  InjectKey(w, 'A', false);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  // Text left over from the press above would type b here. Without it the table gives a lowercase
  // a, as Shift is up.
  InjectKey(w, 'A', true);
  InjectKey(w, 'A', false);
  Pump();
  EXPECT_EQ(chars(), (Typed{{WM_CHAR, 'a'}}));
}

// For D the presses fall at 1000, 1500 and 2001. A gap of 500 still makes a double click, even one
// pixel away, and a gap of 501 does not. P gets the same rhythm, but its class lacks the
// double-click style, so its second press stays a plain WM_LBUTTONDOWN.
TEST_F(InputAndQueue, MouseButtonsCarryTheirStateAndDoubleClicksNeedTheClassStyle) {
  ScopedManualClock clock(1000);
  HWND dbl = Make("D", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
  HWND plain = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 0, "PlainRecorder");
  Pump();
  rec().Take();
  for (HWND w : {dbl, plain}) {
    InjectMouseMove(w, 5, 6);
    InjectMouseButton(w, MouseButton::kLeft, true, 5, 6);
    InjectMouseButton(w, MouseButton::kLeft, false, 5, 6);
    clock.Advance(500);
    InjectMouseButton(w, MouseButton::kLeft, true, 6, 7);
    InjectMouseButton(w, MouseButton::kLeft, false, 6, 7);
    clock.Advance(501);
    // This press has no release, so the wheel message after it carries MK_LBUTTON. The button
    // state is not kept per window: P's first mouse move carries it too.
    InjectMouseButton(w, MouseButton::kLeft, true, 6, 7);  // too late for a double click
    // Injected in client coordinates but delivered in screen coordinates: (1, 1) in D, which
    // stands at (100, 100), becomes (101, 101).
    InjectMouseWheel(w, -WHEEL_DELTA, 1, 1);
  }
  Pump();
  const UINT second_press_dbl = WM_LBUTTONDBLCLK;
  ExpectSequence(Only(rec().Take(), {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                     WM_MOUSEWHEEL}),
                 {{"D", WM_MOUSEMOVE, kPosted, 0, MAKELPARAM(5, 6)},
                  {"D", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(5, 6)},
                  {"D", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(5, 6)},
                  {"D", second_press_dbl, kPosted, MK_LBUTTON, MAKELPARAM(6, 7)},
                  {"D", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(6, 7)},
                  {"D", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(6, 7)},
                  {"D", WM_MOUSEWHEEL, kPosted, MAKEWPARAM(MK_LBUTTON, -WHEEL_DELTA),
                   MAKELPARAM(101, 101)},
                  {"P", WM_MOUSEMOVE, kPosted, MK_LBUTTON, MAKELPARAM(5, 6)},
                  {"P", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(5, 6)},
                  {"P", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(5, 6)},
                  {"P", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(6, 7)},
                  {"P", WM_LBUTTONUP, kPosted, 0, MAKELPARAM(6, 7)},
                  {"P", WM_LBUTTONDOWN, kPosted, MK_LBUTTON, MAKELPARAM(6, 7)},
                  {"P", WM_MOUSEWHEEL, kPosted, MAKEWPARAM(MK_LBUTTON, -WHEEL_DELTA),
                   MAKELPARAM(1, 1)}});
}

TEST_F(InputAndQueue, PostedBeforeInputBeforeQuitAndQuitCarriesItsCode) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  // Queued in the reverse of the expected order: the key first, then the quit, then the posts. The
  // posts still come out first, in their own order, and the quit waits until nothing else is left.
  InjectKey(w, 'X', true);
  PostQuitMessage(3);
  PostMessage(w, WM_USER, 0, 0);
  PostMessage(nullptr, WM_USER + 1, 0, 0);  // a thread message
  MSG msg;
  std::vector<UINT> order;
  while (GetMessage(&msg, nullptr, 0, 0)) order.push_back(msg.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_KEYDOWN}));
  // GetMessage returns 0 for WM_QUIT, which ends the loop, but still fills in the message, so its
  // code can be read here.
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // the quit was taken once
}

TEST_F(InputAndQueue, FiltersByWindowAndRange) {
  HWND a = Make("A", WS_POPUP, 0, 0, 10, 10);
  HWND b = Make("B", WS_POPUP, 0, 0, 10, 10);
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostMessage(nullptr, WM_USER + 3, 0, 0);
  PostMessage(a, WM_USER + 4, 0, 0);
  MSG msg;
  // Looks without removing, so B's message is still there for the last GetMessage below.
  ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 2));
  // A window handle of -1 selects messages posted to no window, so WM_USER + 3 is taken past the
  // two older ones.
  ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(std::intptr_t{-1}), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 3));
  // The range skips the older WM_USER + 1, which stays queued until it is asked for by window.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 4, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 4));
  ASSERT_TRUE(GetMessage(&msg, a, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_USER + 2));
  DestroyWindow(a);
  // A destroyed window as filter gives -1 at once instead of waiting. That is nonzero, so a loop
  // testing merely for nonzero would not stop on it.
  EXPECT_EQ(GetMessage(&msg, a, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(InputAndQueue, PeekHandlesSentMessagesWhateverItsFilter) {
  PumpThread other(PumpKind::kGetMessage);
  HWND mine = Make("M", WS_POPUP, 0, 0, 10, 10);
  rec().SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 7) return 7;
    return std::nullopt;
  });
  // Zero means no answer yet, which works because the handler answers 7.
  std::atomic<LRESULT> answer{0};
  TestThread sender([&] {
    answer = SendMessage(mine, WM_USER + 7, 0, 0);
    return 0u;
  });
  MSG msg;
  // The sender is blocked in SendMessage until this thread handles the message, so joining it
  // before this loop would wait for ever. The wait is limited to 5 milliseconds because the answer
  // may be stored just after the peek that handled the message.
  while (answer == 0) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
    // The sent message is handled inside this call although the filter asks for timers, and the
    // call still reports that nothing was found.
    EXPECT_FALSE(PeekMessage(&msg, mine, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  }
  sender.Join();
  EXPECT_EQ(answer.load(), 7);
}

TEST_F(InputAndQueue, DispatchOnlyCallsProceduresOfTheCallersWindowsAndLiveTimers) {
  PumpThread other(PumpKind::kGetMessage);
  rec().Take();
  MSG foreign{other.window(), WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessage(&foreign), 0);
  // Static because the procedure must be a plain function pointer, and a lambda that captures
  // cannot become one.
  static bool called = false;
  // Carries a procedure in lparam as a real timer message would, but no timer was set.
  // DispatchMessage must not call a pointer just because a message holds it.
  MSG spoofed{nullptr, WM_TIMER, 1,
              reinterpret_cast<LPARAM>(+[](HWND, UINT, UINT_PTR, DWORD) { called = true; }), 0, {0, 0}};
  DispatchMessage(&spoofed);
  EXPECT_FALSE(called);
  EXPECT_TRUE(Only(rec().Take(), {WM_USER}).empty());
}

// Global because a window procedure has no place for a test's own state; set to zero before each
// case.
int g_replacement_calls = 0;

LRESULT ReplacementProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) {
    ++g_replacement_calls;
    return 42;
  }
  // Other messages still need their default handling, as the window is later destroyed with this
  // procedure in place.
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// What happens to the window between GetMessage and DispatchMessage decides where the message goes:
// DispatchMessage calls the procedure the window has at that moment.
TEST_F(InputAndQueue, DispatchCallsTheProcedureTheWindowHasWhenItRuns) {
  enum class Meanwhile { kNothing, kSubclassedHere, kSubclassedByAnotherThread, kDestroyed, kOtherWindowDestroyed };
  struct Case {
    Meanwhile meanwhile;
    std::size_t recorded;  // WM_USER reaching the recording procedure
    int replacement_calls;
    LRESULT result;
    DWORD error;
  };
  const Case cases[] = {
      {Meanwhile::kNothing, 1, 0, 0, 0},
      {Meanwhile::kSubclassedHere, 0, 1, 42, 0},
      {Meanwhile::kSubclassedByAnotherThread, 0, 1, 42, 0},
      {Meanwhile::kDestroyed, 0, 0, 0, ERROR_INVALID_WINDOW_HANDLE},
      {Meanwhile::kOtherWindowDestroyed, 1, 0, 0, 0},
  };
  const auto replacement = reinterpret_cast<LONG_PTR>(&ReplacementProc);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.meanwhile));
    HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
    HWND other = Make("O", WS_POPUP, 0, 0, 10, 10);
    // Empties the queue, so the GetMessage below can take nothing but the WM_USER posted here.
    Pump();
    rec().Take();
    g_replacement_calls = 0;
    ASSERT_TRUE(PostMessage(w, WM_USER, 7, 8));
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    switch (c.meanwhile) {
      case Meanwhile::kNothing: break;
      case Meanwhile::kSubclassedHere: SetWindowLongPtr(w, GWLP_WNDPROC, replacement); break;
      case Meanwhile::kSubclassedByAnotherThread: {
        // The previous procedure comes back on success, so nonzero becomes exit code 0. The join
        // makes sure the change is in place before the dispatch.
        TestThread subclass([&] { return SetWindowLongPtr(w, GWLP_WNDPROC, replacement) ? 0u : 1u; });
        ASSERT_EQ(subclass.Join(), 0u);
        break;
      }
      case Meanwhile::kDestroyed: DestroyWindow(w); break;
      case Meanwhile::kOtherWindowDestroyed: DestroyWindow(other); break;
    }
    // Cleared so that the expected 0 shows that the dispatch set no error, not that an old one
    // happened to match.
    SetLastError(0);
    EXPECT_EQ(DispatchMessage(&msg), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(Only(rec().Take(), {WM_USER}).size(), c.recorded);
    EXPECT_EQ(g_replacement_calls, c.replacement_calls);
    DestroyWindow(w);
    DestroyWindow(other);
  }
}

// A window of a thread that does not pump: posting to it from here leaves its message in that
// thread's queue, and dispatching a copy here calls nothing.
TEST_F(InputAndQueue, DispatchOfAPostToAnotherThreadsWindowCallsNothing) {
  // Both events are manual-reset and start unsignalled. The first says that the window handle may
  // be read; the second keeps the owner, and with it its window and queue, alive until the
  // dispatch has been tried.
  HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HWND foreign = nullptr;
  TestThread owner([&] {
    foreign = Make("F", WS_POPUP, 0, 0, 10, 10);
    SetEvent(made);
    WaitForSingleObject(done, INFINITE);
    MSG msg;
    // Still finding the message here shows that dispatching the copy did not consume the queued
    // one. It is taken but not dispatched, so the recorder stays empty.
    const bool queued = PeekMessage(&msg, foreign, WM_USER, WM_USER, PM_REMOVE) && msg.wParam == 5;
    return queued ? 0u : 1u;
  });
  WaitForSingleObject(made, INFINITE);
  ASSERT_TRUE(PostMessage(foreign, WM_USER, 5, 0));
  MSG copy{foreign, WM_USER, 5, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessage(&copy), 0);
  SetEvent(done);
  EXPECT_EQ(owner.Join(), 0u);
  EXPECT_TRUE(Only(rec().Take(), {WM_USER}).empty());
  CloseHandle(made);
  CloseHandle(done);
}

// A posted message carries the clock's time at the post, whenever it is taken.
TEST_F(InputAndQueue, PostedMessagesCarryTheTimeOfThePost) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  MSG msg;
  {
    // The first post is stamped 5000 and the second 5030, though both are taken at 5060. The
    // manual clock ends with this block, and the loop below runs on the real one.
    ScopedManualClock clock(5000);
    PostMessage(w, WM_USER, 0, 0);
    clock.Advance(30);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0);
    clock.Advance(30);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.time, 5000u);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.time, 5030u);
  }
  // On the real clock, the time lies between the tick counts read before the post and after the
  // message was taken, across many millisecond boundaries.
  for (int i = 0; i < 40; ++i) {
    const DWORD before = GetTickCount();
    PostMessage(w, WM_USER, 0, 0);
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    const DWORD after = GetTickCount();
    EXPECT_LE(before, msg.time);
    EXPECT_LE(msg.time, after);
    // Moves the next round to a later tick, so the rounds do not all fall within the same one.
    Sleep(1);
  }
}

TEST_F(InputAndQueue, TheQueueHoldsTenThousandPostedMessages) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  // Nothing is taken in between, so the queue fills up to its limit; the next post must fail
  // without waiting for room.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessage(w, WM_USER, i, 0));
  // Cleared so that the quota error below can come from the refused post alone.
  SetLastError(0);
  EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
}

}  // namespace
}  // namespace platform::testing
