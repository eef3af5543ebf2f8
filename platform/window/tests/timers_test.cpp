// Thread timers on the manual clock: WM_TIMER when due, one message for missed periods, timer
// procedures through DispatchMessage, and waits that the clock ends.
#include <atomic>

#include "platform/base/clock.h"
#include "platform/base/tests/test_threads.h"
#include "platform/window/timers.h"
#include "platform/window/tests/support/pump_thread.h"
#include "platform/window/tests/support/window_test.h"

namespace platform::testing {
namespace {

using namespace win;

// Steps a manual clock by exact amounts and checks which WM_TIMER messages come out, so the due
// times do not depend on real time. The fixture starts the clock at 5000, and Drain empties the
// calling thread's queue, dispatching as it goes, which is what calls the timer procedure and
// fills the recorder. Where a second thread waits on a timer, that thread sets it itself, and the
// test lets it fall asleep before it advances the clock and reads the outcome through an atomic.
std::vector<UINT_PTR> g_proc_calls;  // main thread only
DWORD g_proc_time = 0;

void RecordingTimerProc(HWND, UINT message, UINT_PTR id, DWORD time) {
  if (message == WM_TIMER) g_proc_calls.push_back(id);
  g_proc_time = time;
}

class Timers : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    g_proc_calls.clear();
  }
  // Takes every message waiting now; answers the ids of the WM_TIMER messages in order.
  std::vector<UINT_PTR> Drain() {
    std::vector<UINT_PTR> ids;
    MSG msg;
    // The null window takes messages for all windows of this thread and those of thread timers.
    // The loop ends because a timer taken here is not due again until the clock moves.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER) ids.push_back(msg.wParam);
      DispatchMessage(&msg);
    }
    return ids;
  }
  ScopedManualClock clock_{5000};
};

TEST_F(Timers, DueTimersArriveInDueOrderAndMissedPeriodsFold) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  ASSERT_EQ(SetTimer(w, 1, 50, nullptr), 1u);
  ASSERT_EQ(SetTimer(w, 2, 120, nullptr), 2u);
  // Without a window the id passed in is ignored and a new one is returned, so the steps compare
  // with t.
  const UINT_PTR t = SetTimer(nullptr, 0, 80, &RecordingTimerProc);
  ASSERT_NE(t, 0u);
  struct Step {
    std::uint64_t advance;
    std::vector<UINT_PTR> expected;
  } steps[] = {
      {49, {}},
      {1, {1}},         // 50
      {30, {t}},        // 80
      {40, {1, 2}},     // 120: 1 was due at 100, 2 at 120
      {500, {t, 1, 2}}, // 620: each once, in the order they fell due (160, 170, 240)
      {0, {}},
  };
  // The next period counts from when a message was taken: timer 1, due at 100 but taken at 120, is
  // next due at 170, after t at 160 (80 + 80).
  for (const Step& step : steps) {
    SCOPED_TRACE(step.advance);
    clock_.Advance(step.advance);
    EXPECT_EQ(Drain(), step.expected);
  }
  EXPECT_EQ(g_proc_calls, (std::vector<UINT_PTR>{t, t}));
  // The procedure gets the clock's reading, 5000 + 620, not the time at which t fell due.
  EXPECT_EQ(g_proc_time, static_cast<DWORD>(5620));
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  clock_.Advance(200);  // 820: t due at 700, 2 at 740
  EXPECT_EQ(Drain(), (std::vector<UINT_PTR>{t, 2}));
  // The ids of t are missing here because DispatchMessage calls its procedure instead of the
  // window's.
  ExpectSequence(Only(rec().Take(), {WM_TIMER}),
                 {{"W", WM_TIMER, kPosted, 1, 0},
                  {"W", WM_TIMER, kPosted, 1, 0},
                  {"W", WM_TIMER, kPosted, 2, 0},
                  {"W", WM_TIMER, kPosted, 1, 0},
                  {"W", WM_TIMER, kPosted, 2, 0},
                  {"W", WM_TIMER, kPosted, 2, 0}});
}

TEST_F(Timers, SettingAgainRestartsThePeriodAndShortPeriodsAreRaised) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 9, 100, nullptr);
  clock_.Advance(90);
  // The first setting would fall due at 100. Setting it again at 90 moves that to 190, so nothing
  // has come by 180.
  SetTimer(w, 9, 100, nullptr);
  clock_.Advance(90);
  EXPECT_TRUE(Drain().empty());
  clock_.Advance(10);
  EXPECT_EQ(Drain(), (std::vector<UINT_PTR>{9}));
  SetTimer(w, 9, 0, nullptr);  // held at the 10 ms minimum
  clock_.Advance(9);
  EXPECT_TRUE(Drain().empty());
  clock_.Advance(1);
  EXPECT_EQ(Drain(), (std::vector<UINT_PTR>{9}));
}

TEST_F(Timers, TimersGoWithTheirWindowAndNeedTheOwnerThread) {
  HWND w = Make("W", WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 10, nullptr);
  DestroyWindow(w);
  clock_.Advance(100);
  EXPECT_TRUE(Drain().empty());
  PumpThread other(PumpKind::kGetMessage);
  EXPECT_EQ(SetTimer(other.window(), 1, 10, nullptr), 0u);
}

TEST_F(Timers, AGetMessageLoopSleepsUntilTheClockReachesItsTimer) {
  // Declared before the pump, so that it outlives the thread whose handler counts in it.
  std::atomic<int> timer_messages{0};
  rec().SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_TIMER) ++timer_messages;
    return std::nullopt;
  });
  PumpThread pump(PumpKind::kGetMessage);
  // The owner sets its timer through a message, since timers belong to the owner's thread.
  constexpr UINT kStart = WM_USER + 5;
  rec().SetHandler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == kStart) return static_cast<LRESULT>(SetTimer(h, 3, 50, nullptr));
    if (m == WM_TIMER) ++timer_messages;
    return std::nullopt;
  });
  EXPECT_EQ(SendMessage(pump.window(), kStart, 0, 0), 3);
  ASSERT_TRUE(ThreadsAsleep(1));
  clock_.Advance(49);
  // An early timer message ends this wait too, so the next line reports it.
  ASSERT_TRUE(EventuallyTrue([&] { return SleepingThreadCount() == 1 || timer_messages > 0; }));
  EXPECT_EQ(timer_messages.load(), 0);
  clock_.Advance(1);
  ASSERT_TRUE(EventuallyTrue([&] { return timer_messages == 1; }));
}

TEST_F(Timers, MsgWaitEndsAtItsTimeOutOrAtATimerOnTheClock) {
  struct Case {
    UINT timer_ms;  // 0: no timer
    DWORD timeout;
    std::uint64_t first_step, second_step;
    DWORD expected;
  } cases[] = {
      {0, 100, 99, 1, WAIT_TIMEOUT},
      {30, 100, 29, 1, WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer_ms);
    std::atomic<DWORD> result{0xDEAD};
    TestThread waiter([&] {
      if (c.timer_ms) SetTimer(nullptr, 0, c.timer_ms, nullptr);
      // Without handles, WAIT_OBJECT_0 stands for input in the queue, here the timer due at 30.
      result = MsgWaitForMultipleObjects(0, nullptr, FALSE, c.timeout, QS_ALLINPUT);
      return 0u;
    });
    ASSERT_TRUE(ThreadsAsleep(1));
    clock_.Advance(c.first_step);
    ASSERT_TRUE(EventuallyTrue([&] { return SleepingThreadCount() == 1 || result != 0xDEAD; }));
    EXPECT_EQ(result.load(), 0xDEADu);
    clock_.Advance(c.second_step);
    waiter.Join();
    EXPECT_EQ(result.load(), c.expected);
  }
}

}  // namespace
}  // namespace platform::testing
