// The waiting loop of Program.Wait: it sleeps between passes instead of spinning, measures its
// time wrap-safe, and gives up when the host asks the run to stop.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/tests/events_test_support.h"
#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"

namespace {

using events_test::ScriptRunner;

std::atomic<int> g_passes{0};
void CountPass(CInterpretor&) { ++g_passes; }

class EventsWait : public testing::Test {
 protected:
  void SetUp() override {
    g_passes = 0;
    saved_ = GetNeighbourHooks().updateSurfaceVideos;
    GetNeighbourHooks().updateSurfaceVideos = &CountPass;
  }
  void TearDown() override { GetNeighbourHooks().updateSurfaceVideos = saved_; }
  void (*saved_)(CInterpretor&) = nullptr;
};

TEST_F(EventsWait, SleepsBetweenPassesUntilTheClockMoves) {
  // On a clock that only moves when stepped, a loop that spins would make passes without end;
  // one that sleeps makes a pass each time the clock moves.
  platform::ScopedManualClock clock(0xFFFFFF00u);  // the wait's span crosses the 32-bit wrap
  std::atomic<bool> done{false};
  std::thread stepper([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      clock.Advance(10);
    }
  });
  ScriptRunner run;
  const std::int32_t error = run.Run("Wait(1000);\nended = 1;\n");
  done = true;
  stepper.join();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(run.Int("ended"), 1);
  // About one pass per step of 10 ms, a few more around the run's own polls.
  EXPECT_GE(g_passes.load(), 50);
  EXPECT_LT(g_passes.load(), 400);
}

TEST_F(EventsWait, QueuedEventsRunWithoutSleeping) {
  platform::ScopedManualClock clock;
  ScriptRunner run;
  // The clock never moves: every queued event runs, and a wait of no time ends after one pass.
  ASSERT_EQ(run.Run(R"(
n = 0;
Function H() { n = n + 1; }
DisableEvents();
For (i = 0; i < 5; i++) { System.GetByteOrdering(H); }
Wait(0);
one = n;
)"),
            0);
  EXPECT_EQ(run.Int("one"), 1);
}

TEST_F(EventsWait, TheHostsStopRequestEndsALongWait) {
  ScriptRunner run;
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    run.record.stopRequest = 1;
  });
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t error = run.Run("Wait(600000);\nafter = 1;\n");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  host.join();
  // The stop is the normal end of the run, taken at once and not after the wait.
  EXPECT_EQ(error, 0);
  EXPECT_EQ(run.Global("after"), nullptr);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(EventsWait, MessagesWakeTheWaitAndGoThroughTheHooks) {
  ScriptRunner run;
  const win::DWORD self = win::GetCurrentThreadId();
  std::thread poster([&] {
    // The queue exists once the run has pumped; post until it takes the messages.
    while (!win::PostThreadMessage(self, win::WM_USER + 1, 0, 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    win::PostThreadMessage(self, win::WM_USER + 2, 0, 0);
    win::PostThreadMessage(self, win::WM_QUIT, 0, 0);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t error = run.Run("System.GetScreenHeight(0);\nSystem.GetScreenHeight(1);\n"
                                     "System.GetScreenHeight(0);\nWait(8000);\nafter = 1;\n");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  poster.join();
  EXPECT_EQ(error, 0);
  // WM_QUIT ended the wait early; Program.Wait takes no notice and the script goes on.
  EXPECT_EQ(run.Int("after"), 1);
  EXPECT_LT(elapsed, std::chrono::seconds(6));
  // The hooks are asked in order until one answers other than 0.
  ASSERT_EQ(events_test::g_hooks.size(), 3u);
  const std::vector<win::UINT> expected = {win::WM_USER + 1, win::WM_USER + 2};
  EXPECT_EQ(events_test::g_hooks[0]->seen, expected);
  EXPECT_EQ(events_test::g_hooks[1]->seen, expected);
  EXPECT_TRUE(events_test::g_hooks[2]->seen.empty());
}

}  // namespace
