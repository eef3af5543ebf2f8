// MsgWaitForMultipleObjects wakes for the kinds of messages its mask names and for nothing else;
// without them it runs into its time-out on the manual clock.
#include <atomic>
#include <functional>

#include "platform/base/clock.h"
#include "platform/base/event.h"
#include "platform/base/tests/test_threads.h"
#include "platform/window/input_injection.h"
#include "platform/window/painting.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_styles.h"

namespace platform::testing {
namespace {

using namespace win;

// Each case has a waiter thread make a window and block in MsgWaitForMultipleObjects with the
// case's mask, and a second thread carry out the action once the waiter is asleep. The shared
// result keeps its starting value until the wait returns, which tells a wake from a wait still
// going on. Where no wake is due, the main thread moves the manual clock past the time-out and
// expects WAIT_TIMEOUT.
struct WakeCase {
  const char* name;
  DWORD mask;
  std::function<void(HWND window, DWORD thread)> action;
  bool wakes;
};

class MsgWait : public WindowTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(MsgWait, WakesOnlyForTheKindsInItsMask) {
  const WakeCase& c = GetParam();
  ScopedManualClock clock(1000);
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> window{nullptr};
  std::atomic<DWORD> result{0xDEAD};
  TestThread waiter([&] {
    // Made on the waiter's thread because a window's messages go to the queue of the thread that
    // created it.
    window = CreateWindowEx(0, "Recorder", "W", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                            nullptr, nullptr, nullptr);
    // A visible new window has a paint pending, which would end any wait whose mask includes
    // QS_PAINT before the action ran.
    ValidateRect(window, nullptr);
    SetEvent(ready);
    // With no handles the message result, WAIT_OBJECT_0 plus the handle count, is WAIT_OBJECT_0
    // itself.
    result = MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, c.mask);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return 0u;
  });
  WaitForSingleObject(ready, INFINITE);
  ASSERT_TRUE(ThreadsAsleep(1));
  // A send blocks its sender until the waiter pumps, so it comes from a thread of its own.
  TestThread actor([&] {
    c.action(window, waiter.id());
    return 0u;
  });
  if (c.wakes) {
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  } else {
    // Also stops when the result has changed, so an unwanted wake fails the next check.
    ASSERT_TRUE(EventuallyTrue([&] { return SleepingThreadCount() >= 1 || result != 0xDEAD; }));
    EXPECT_EQ(result.load(), 0xDEADu);
    clock.Advance(1000);
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
  }
  // Joined after the waiter, since in "SentPostOnly" the send returns only once the waiter pumps
  // after its time-out.
  actor.Join();
  CloseHandle(ready);
}

void Post(HWND w, DWORD) { PostMessage(w, WM_USER, 0, 0); }
void PostToThread(HWND, DWORD thread) { PostThreadMessage(thread, WM_USER, 0, 0); }
void Send(HWND w, DWORD) { SendMessage(w, WM_USER, 0, 0); }
void Invalidate(HWND w, DWORD) { InvalidateRect(w, nullptr, FALSE); }
void Key(HWND w, DWORD) { InjectKey(w, VK_SPACE, true); }
void Move(HWND w, DWORD) { InjectMouseMove(w, 1, 1); }
void Click(HWND w, DWORD) { InjectMouseButton(w, MouseButton::kLeft, true, 1, 1); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MsgWait,
    ::testing::Values(WakeCase{"PostedAllInput", QS_ALLINPUT, &Post, true},
                      WakeCase{"PostedPaintOnly", QS_PAINT, &Post, false},
                      WakeCase{"ThreadMessage", QS_POSTMESSAGE, &PostToThread, true},
                      WakeCase{"SentAllInput", QS_ALLINPUT, &Send, true},
                      WakeCase{"SentPostOnly", QS_POSTMESSAGE, &Send, false},
                      WakeCase{"PaintAllInput", QS_ALLINPUT, &Invalidate, true},
                      WakeCase{"PaintPostOnly", QS_POSTMESSAGE, &Invalidate, false},
                      WakeCase{"KeyKeyOnly", QS_KEY, &Key, true},
                      WakeCase{"MoveKeyOnly", QS_KEY, &Move, false},
                      WakeCase{"MoveMouseMove", QS_MOUSEMOVE, &Move, true},
                      WakeCase{"ClickMouse", QS_MOUSE, &Click, true}),
    [](const ::testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::testing
