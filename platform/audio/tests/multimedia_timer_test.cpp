/*
 * These tests drive the win timer calls on a ScopedManualClock, so ticks fall due only when the
 * test steps time. Callbacks report through the file's atomics, which each test resets before
 * arming its timer. Real sleeps are used just to let other threads run, or to show that nothing
 * happened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "platform/audio/multimedia_timer.h"
#include "platform/base/clock.h"

namespace {

using namespace win;

std::atomic<int> g_ticks{0};
std::atomic<bool> g_in_callback{false};
std::atomic<bool> g_release{false};

void CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // The user value is the increment, so an event armed with 1 counts its ticks.
  g_ticks.fetch_add(static_cast<int>(user));
}

void SlowTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  g_in_callback = true;
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_in_callback = false;
}

void WaitFor(const std::function<bool()>& done) {
  // Gives up silently after 5000 naps of at least 1 ms, so callers check the condition again
  // afterwards.
  for (int i = 0; i < 5000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(MultimediaTimer, PeriodicEventFollowsTheLayerClock) {
  platform::ScopedManualClock clock;
  g_ticks = 0;
  const MMRESULT id = timeSetEvent(50, 10, &CountTick, 1, TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_ticks.load(), 0);  // the clock stands still
  clock.Advance(50);
  WaitFor([] { return g_ticks.load() == 1; });
  EXPECT_EQ(g_ticks.load(), 1);
  // With a 50 ms period, 100 ms holds two more due times, taking the count from 1 to 3.
  clock.Advance(100);
  WaitFor([] { return g_ticks.load() == 3; });
  EXPECT_EQ(g_ticks.load(), 3);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
  clock.Advance(500);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_ticks.load(), 3);
}

TEST(MultimediaTimer, KillWaitsForARunningCallback) {
  platform::ScopedManualClock clock;
  g_release = false;
  const MMRESULT id = timeSetEvent(50, 10, &SlowTick, 0, TIME_PERIODIC);
  clock.Advance(50);
  WaitFor([] { return g_in_callback.load(); });
  ASSERT_TRUE(g_in_callback.load());
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    timeKillEvent(id);
    killed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(killed.load());
  // Must come before the join: the callback spins until released and the killer waits for the
  // callback.
  g_release = true;
  killer.join();
  EXPECT_TRUE(killed.load());
  EXPECT_FALSE(g_in_callback.load());
}

TEST(MultimediaTimer, PeriodsAreCountedAndBadEventsRefused) {
  // Compared against a baseline, since other code in the process may hold periods.
  const int before = audio::OutstandingTimerPeriods();
  EXPECT_EQ(timeBeginPeriod(50), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(50), TIMERR_NOERROR);
  EXPECT_EQ(audio::OutstandingTimerPeriods(), before + 2);
  EXPECT_EQ(timeEndPeriod(50), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(50), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(50), TIMERR_NOCANDO);
  EXPECT_EQ(timeSetEvent(0, 10, &CountTick, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(50, 10, nullptr, 0, TIME_PERIODIC), 0u);
}

}  // namespace
