/*
 * Runs real threads on a virtual clock that jumps to the next deadline once the threads it counts
 * are all waiting. The test's own thread is registered first, so time stands still while it starts
 * the others and moves on when it blocks in a join or a wait. Times are noted as offsets from the
 * start value and compared exactly, with no allowance for scheduling.
 */
#include "platform/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/event.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/base/tests/test_threads.h"

namespace platform {
namespace {

using testing::TestThread;

constexpr std::uint64_t kStart = 0x10000;

TEST(VirtualClockTest, SleepsJumpToTheirDeadlinesInOrder) {
  ScopedVirtualClock clock(kStart);
  win::GetCurrentThreadId();  // the test's own thread counts from now on
  std::vector<std::uint64_t> woke_a, woke_b;
  {
    // Both threads are joined at the end of this block, so the lists are complete before they are
    // read. Had time moved between the two starts, b would wake later than 50.
    TestThread a([&] {
      for (int i = 0; i < 3; ++i) {
        win::Sleep(30);
        woke_a.push_back(NowMs() - kStart);
      }
      return 0u;
    });
    TestThread b([&] {
      win::Sleep(50);
      woke_b.push_back(NowMs() - kStart);
      win::Sleep(5);
      woke_b.push_back(NowMs() - kStart);
      return 0u;
    });
  }
  // The clock stops at 30, 50, 55, 60 and 90 in turn, and each thread sees only its own deadlines.
  EXPECT_EQ(woke_a, (std::vector<std::uint64_t>{30, 60, 90}));
  EXPECT_EQ(woke_b, (std::vector<std::uint64_t>{50, 55}));
  EXPECT_EQ(clock.NowMs(), kStart + 90);
}

TEST(VirtualClockTest, WaitTimeOutsFireAtExactTimes) {
  ScopedVirtualClock clock(kStart);
  win::GetCurrentThreadId();  // the test's own thread counts from now on
  win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  std::uint64_t timed_out_at = 0, set_seen_at = 0;
  {
    TestThread waiter([&] {
      EXPECT_EQ(win::WaitForSingleObject(event, 250), win::WAIT_TIMEOUT);
      timed_out_at = NowMs() - kStart;
      // This wait begins at 250 and could last until 1250, but the setter's sleep ends at 400 and
      // sets the event.
      EXPECT_EQ(win::WaitForSingleObject(event, 1000), win::WAIT_OBJECT_0);
      set_seen_at = NowMs() - kStart;
      return 0u;
    });
    TestThread setter([&] {
      win::Sleep(400);
      win::SetEvent(event);
      return 0u;
    });
  }
  EXPECT_EQ(timed_out_at, 250u);
  EXPECT_EQ(set_seen_at, 400u);
  win::CloseHandle(event);
}

TEST(VirtualClockTest, ReadingTheClockAndBusyWorkHoldTimeStill) {
  ScopedVirtualClock clock(kStart);
  win::GetCurrentThreadId();  // the test's own thread counts from now on
  std::atomic<bool> sleeper_woke{false};
  std::atomic<bool> release{false};
  std::uint64_t seen_while_busy = 0;
  {
    TestThread sleeper([&] {
      win::Sleep(10);
      sleeper_woke = true;
      return 0u;
    });
    TestThread worker([&] {
      // The sleeps below are real ones that the clock knows nothing about, so this object must
      // mark the thread as busy. Otherwise time could jump to the sleeper's deadline at 10.
      ClockBusy busy;
      // Real time passes while the worker is busy; virtual time must not.
      for (int i = 0; i < 20 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      seen_while_busy = NowMs() - kStart;
      return 0u;
    });
  }
  EXPECT_EQ(seen_while_busy, 0u);
  EXPECT_TRUE(sleeper_woke);
  EXPECT_EQ(clock.NowMs(), kStart + 10);
}

// Lets a wait end as soon as the clock reports an idle time. It keeps a reference, so the clock
// must outlive it.
class IdleCondition : public WaitCondition {
 public:
  explicit IdleCondition(const VirtualClock& clock) : clock_(clock) {}
  bool Ready() override { return clock_.IdleAt() != kNoDeadline; }

 private:
  const VirtualClock& clock_;
};

TEST(VirtualClockTest, TheHostHearsWhenEveryOtherThreadWaitsForEver) {
  ScopedVirtualClock clock(kStart);
  win::GetCurrentThreadId();  // the test's own thread counts from now on
  clock.SetHost(win::GetCurrentThreadId());
  win::HANDLE never = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
  TestThread stuck([&] {
    win::Sleep(70);
    win::WaitForSingleObject(never, win::INFINITE);
    return 0u;
  });
  IdleCondition idle(clock);
  // The host's own deadline (a frame every 20 ms) moves time, but is not work of the run.
  std::uint64_t frames = 0;
  for (;;) {
    win::DWORD r = WaitForObjects(1, &never, false, 20, &idle);
    // One handle is passed, so index 0 is the event and index 1 stands for the extra condition.
    if (r == win::WAIT_OBJECT_0 + 1) break;
    ASSERT_EQ(r, win::WAIT_TIMEOUT);
    ++frames;
  }
  EXPECT_EQ(clock.IdleAt() - kStart, 70u);
  // The host times out at 20, 40 and 60. At 70 the other thread begins its endless wait, which
  // ends the loop before a fourth frame at 80.
  EXPECT_EQ(frames, 3u);
  clock.SetHost(0);
  // Frees the stuck thread from its endless wait; without this the join would never return. The
  // handle is closed only after that.
  win::SetEvent(never);
  stuck.Join();
  win::CloseHandle(never);
}

}  // namespace
}  // namespace platform
