// An exception thrown by a window procedure unwinds through DispatchMessage, SendMessage,
// CreateWindowEx and DestroyWindow to their caller and leaves the window manager usable.
#include <stdexcept>

#include "platform/base/clock.h"
#include "platform/window/send_message.h"
#include "platform/window/tests/support/pump_thread.h"
#include "platform/window/tests/support/window_test.h"
#include "platform/window/timers.h"

namespace platform::testing {
namespace {

using namespace win;

// Makes window and timer procedures throw HandlerFailed and checks that it reaches the caller of
// the dispatch, send, create or destroy call. The fixture's handler throws on kThrow or on
// whichever message a test has put in throw_on_, and answers kAnswer with 42. After the throw a
// test clears throw_on_ if it was set, then calls ExpectUsable, which runs messages through the
// manager again on this thread and on a second one.
struct HandlerFailed : std::runtime_error {
  HandlerFailed() : std::runtime_error("handler failed") {}
};

constexpr UINT kThrow = WM_USER + 66;
constexpr UINT kAnswer = WM_USER + 67;

class Exceptions : public WindowTest {
 protected:
  // The base set-up runs first, as the handler is installed on its recorder. The handler reads
  // throw_on_ through this when a message arrives, so assigning the field arms or disarms it at
  // once.
  void SetUp() override {
    WindowTest::SetUp();
    rec().SetHandler([this](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == kThrow || m == throw_on_) throw HandlerFailed();
      if (m == kAnswer) return 42;
      return std::nullopt;
    });
  }
  // The manager still works: messages go round and no lock was left behind.
  void ExpectUsable(HWND w) {
    // Outside a dispatch the delivery reads kSent. A DispatchMessage left by an exception must
    // have put it back.
    EXPECT_EQ(headless::CurrentDelivery(), kSent);
    EXPECT_EQ(SendMessage(w, kAnswer, 0, 0), 42);
    EXPECT_TRUE(PostMessage(w, kAnswer, 0, 0));
    MSG msg;
    // The filter picks out kAnswer, whatever else a test has left in the queue.
    ASSERT_TRUE(PeekMessage(&msg, w, kAnswer, kAnswer, PM_REMOVE));
    EXPECT_EQ(DispatchMessage(&msg), 42);
    PumpThread other(PumpKind::kGetMessage);  // another thread gets the lock too
    EXPECT_EQ(SendMessage(other.window(), kAnswer, 0, 0), 42);
  }
  // Zero means off: it is WM_NULL, which no test here sends.
  UINT throw_on_ = 0;
};

TEST_F(Exceptions, FromDispatchMessage) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  PostMessage(w, kThrow, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, kThrow, kThrow, PM_REMOVE));
  EXPECT_THROW(DispatchMessage(&msg), HandlerFailed);
  ExpectUsable(w);
}

TEST_F(Exceptions, FromASameThreadSend) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  EXPECT_THROW(SendMessage(w, kThrow, 0, 0), HandlerFailed);
  ExpectUsable(w);
}

TEST_F(Exceptions, FromACreationMessageRemovesTheHalfMadeWindow) {
  for (UINT message : {UINT(WM_NCCREATE), UINT(WM_CREATE), UINT(WM_SIZE), UINT(WM_SHOWWINDOW)}) {
    SCOPED_TRACE(MessageName(message));
    throw_on_ = message;
    EXPECT_THROW(Make("X", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10), HandlerFailed);
    // Disarmed before the next window is made, since its creation sends the same messages.
    throw_on_ = 0;
    // Removal is asserted for the first three messages; for WM_SHOWWINDOW the test requires just
    // the exception.
    if (message != WM_SHOWWINDOW) {
      EXPECT_TRUE(headless::AllWindows().empty());
    }
    // Clears whatever the round left, then registers the window classes again for the next Make.
    headless::ResetDesktop();
    RegisterRecordingClasses();
  }
  ExpectUsable(Make("W", WS_POPUP, 0, 0, 10, 10));
}

TEST_F(Exceptions, FromWmDestroyStillRemovesTheWindowAndItsChildren) {
  HWND p = Make("P", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND c = Make("C", WS_CHILD, 0, 0, 5, 5, p);
  throw_on_ = WM_DESTROY;
  EXPECT_THROW(DestroyWindow(p), HandlerFailed);
  throw_on_ = 0;
  EXPECT_FALSE(IsWindow(p));
  EXPECT_FALSE(IsWindow(c));
  EXPECT_TRUE(headless::AllWindows().empty());
  ExpectUsable(Make("W", WS_POPUP, 0, 0, 10, 10));
}

void ThrowingTimerProc(HWND, UINT, UINT_PTR, DWORD) { throw HandlerFailed(); }

TEST_F(Exceptions, FromATimerProcedureTheTimerGoesOn) {
  ScopedManualClock clock(100);
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 10, &ThrowingTimerProc);
  // Two rounds show that the timer survives the throw: set at 100 with a period of 10, it is due
  // at 110 and again at 120.
  for (int round = 0; round < 2; ++round) {
    clock.Advance(10);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_THROW(DispatchMessage(&msg), HandlerFailed);
  }
  ExpectUsable(w);
}

}  // namespace
}  // namespace platform::testing
