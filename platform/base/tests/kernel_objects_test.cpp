/*
 * Exercises the waitable kernel objects (semaphores, events, mutexes and threads) through the
 * handle calls that create, signal, wait on and close them. Most checks use a time-out of 0, which
 * tests an object's state without blocking and, on success, also takes what the object gives out.
 * Where blocking matters, a second thread waits and the test first polls until that thread is
 * asleep, so that the signal really arrives during the wait. Timed waits run on a hand-moved
 * clock, which makes their ends exact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

#include "platform/base/clock.h"
#include "platform/base/error_codes.h"
#include "platform/base/event.h"
#include "platform/base/last_error.h"
#include "platform/base/mutex.h"
#include "platform/base/semaphore.h"
#include "platform/base/tests/test_threads.h"
#include "platform/base/thread.h"

namespace win {
namespace {

using platform::testing::EventuallyTrue;
using platform::testing::TestThread;
using platform::testing::ThreadsAsleep;

// Closes its handle at the end of the scope. It must not be copied, since both copies would close
// the same handle.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h) CloseHandle(h);
  }
  operator HANDLE() const { return h; }
};

TEST(Semaphore, ReleasePastTheMaximumFailsAndKeepsTheCount) {
  Handle s{CreateSemaphore(nullptr, 0, 5, nullptr)};
  ASSERT_NE(s.h, nullptr);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 4, &previous));
  EXPECT_EQ(previous, 0);
  SetLastError(0);
  previous = -1;
  // The count stands at 4 of 5, so adding 2 would make 6. The release is refused as a whole:
  // nothing is added and previous is not written, which the next release confirms by answering 4.
  EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(GetLastError(), 298u);
  EXPECT_EQ(previous, -1);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 4);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  // Five waits drain the full count, and the sixth finds nothing.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST(Semaphore, BadCountsAreRefused) {
  struct Case {
    // In turn: a maximum of zero, a negative start, a start above the maximum and a negative
    // maximum.
    LONG initial, maximum;
  } cases[] = {{0, 0}, {-1, 5}, {6, 5}, {0, -3}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphore(nullptr, c.initial, c.maximum, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  Handle s{CreateSemaphore(nullptr, 1, 1, nullptr)};
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Event, AutoResetReleasesOneWaiterManualResetStays) {
  Handle manual{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  // Created signalled, so the first wait below succeeds without a SetEvent and uses the signal up.
  Handle automatic{CreateEvent(nullptr, FALSE, TRUE, nullptr)};
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
}

TEST(Event, SetWakesAThreadBlockedWithoutLimit) {
  Handle e{CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  TestThread waiter([&] { return WaitForSingleObject(e, INFINITE) == WAIT_OBJECT_0 ? 7u : 0u; });
  // Without this the event might be set before the wait begins, and the wake-up of a blocked
  // thread would go untested.
  ASSERT_TRUE(ThreadsAsleep(1));
  SetEvent(e);
  EXPECT_EQ(waiter.Join(), 7u);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // the waiter took it
}

TEST(Mutex, RecursiveOwnershipAndReleaseByOthersFails) {
  // The creating thread owns the mutex from the start. With the wait below it holds two levels, so
  // two releases succeed and the third fails.
  Handle m{CreateMutex(nullptr, TRUE, nullptr)};
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // second level
  TestThread other([&] {
    // Each expected outcome sets its own bit, so an exit code of 3 means that the wait timed out
    // and the release was refused.
    unsigned result = WaitForSingleObject(m, 0) == WAIT_TIMEOUT ? 1u : 0u;
    if (!ReleaseMutex(m) && GetLastError() == ERROR_NOT_OWNER) result |= 2u;
    return result;
  });
  EXPECT_EQ(other.Join(), 3u);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Mutex, OwnerEndingWhileHoldingItAbandonsIt) {
  Handle m{CreateMutex(nullptr, FALSE, nullptr)};
  {
    // The thread returns without releasing, and Join makes sure that it has ended before the mutex
    // is looked at.
    TestThread holder([&] { return WaitForSingleObject(m, INFINITE) == WAIT_OBJECT_0 ? 1u : 0u; });
    EXPECT_EQ(holder.Join(), 1u);
  }
  // An abandoned result still hands over ownership, so a release has to follow.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
  // The new owner holds it normally: the abandonment is reported once.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Mutex, AbandonedWhileAnotherThreadWaitsForIt) {
  Handle m{CreateMutex(nullptr, FALSE, nullptr)};
  Handle taken{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  Handle finish{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  TestThread holder([&] {
    WaitForSingleObject(m, INFINITE);
    SetEvent(taken);
    WaitForSingleObject(finish, INFINITE);
    return 0u;  // ends holding the mutex
  });
  ASSERT_EQ(WaitForSingleObject(taken, INFINITE), WAIT_OBJECT_0);
  TestThread waiter([&] { return WaitForSingleObject(m, INFINITE); });
  // Two sleepers are expected: the holder waiting for finish and the waiter blocked on the mutex.
  // Only then does the holder's end have to wake a thread already in line.
  ASSERT_TRUE(ThreadsAsleep(2));
  SetEvent(finish);
  EXPECT_EQ(waiter.Join(), WAIT_ABANDONED_0);
}

TEST(Mutex, ClosedWhileOwned) {
  // Held as a plain HANDLE because the test closes it itself; a Handle would close it a second
  // time.
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A thread that owned a closed mutex ends cleanly.
  TestThread t([] {
    HANDLE own = CreateMutex(nullptr, TRUE, nullptr);
    CloseHandle(own);
    return 5u;
  });
  EXPECT_EQ(t.Join(), 5u);
}

TEST(Handles, CloseTwiceAndWrongKindFail) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Handle s{CreateSemaphore(nullptr, 0, 1, nullptr)};
  EXPECT_FALSE(SetEvent(s));  // a semaphore is no event
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(e));
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(nullptr));
  // Objects with a name are not supported, so creation fails instead of ignoring the name.
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(WaitForMultiple, AnyAnswersTheFirstSignalledIndexAllTakesEverything) {
  Handle a{CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  Handle b{CreateSemaphore(nullptr, 0, 3, nullptr)};
  Handle c{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  HANDLE all[] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
  ReleaseSemaphore(b, 1, nullptr);
  SetEvent(c);
  // The semaphore and the manual event are both signalled; the lower index wins and its only count
  // is taken. The next wait therefore reaches index 2.
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
  // Wait-all takes nothing until every object is signalled.
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_TIMEOUT);
  ReleaseSemaphore(b, 1, nullptr);
  // The semaphore and the manual event are ready but the first event is not, so the wait must fail
  // without taking the semaphore's count.
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // the count was left alone
  ReleaseSemaphore(b, 1, nullptr);
  SetEvent(a);
  // Success takes from all at once: the automatic event is reset and the semaphore drops to 0, as
  // the two waits below show.
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);

  // The same handle twice in a wait for all is refused, and so is an empty list.
  HANDLE twice[] = {a, a};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(0, all, FALSE, 0), WAIT_FAILED);
}

// Starts the clock at 1000 ms, after which it moves only by Set or Advance. As a fixture member it
// outlives the locals of a test body, so threads joined by their destructors end while it still
// stands.
class ManualClockTest : public ::testing::Test {
 protected:
  platform::ScopedManualClock clock_{1000};
};

TEST_F(ManualClockTest, TimedWaitEndsWhenTheClockReachesItsTimeOut) {
  Handle e{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  // 0xDEAD marks that no answer has come yet; it equals none of the wait results expected here.
  std::atomic<DWORD> result{0xDEAD};
  TestThread waiter([&] {
    result = WaitForSingleObject(e, 50);
    return 0u;
  });
  ASSERT_TRUE(ThreadsAsleep(1));
  clock_.Advance(49);
  // Polls until the waiter is asleep or has answered. The marker must still be there at 1049,
  // since the wait ends at 1000 + 50.
  ASSERT_TRUE(EventuallyTrue([&] { return platform::SleepingThreadCount() == 1 || result != 0xDEAD; }));
  EXPECT_EQ(result.load(), 0xDEADu);
  clock_.Advance(1);
  waiter.Join();
  EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}

TEST_F(ManualClockTest, CalendarSecondsStayTheRealTime) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  // Bracketed by two readings of the system time, so a second that ticks over in between does no
  // harm.
  const std::int64_t now = platform::CalendarSeconds();
  const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST_F(ManualClockTest, SignalBeforeTheTimeOutWins) {
  Handle e{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  TestThread waiter([&] { return WaitForSingleObject(e, 1000); });
  ASSERT_TRUE(ThreadsAsleep(1));
  // One millisecond short of the time-out, so the event is what ends the wait.
  clock_.Advance(999);
  SetEvent(e);
  EXPECT_EQ(waiter.Join(), WAIT_OBJECT_0);
}

TEST_F(ManualClockTest, SleepFollowsTheClockAndTheCountersWrap) {
  clock_.Set(0xFFFFFFF0ull);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  TestThread sleeper([] {
    DWORD start = GetTickCount();
    Sleep(0x20);
    return GetTickCount() - start;
  });
  // Once the thread sleeps, it has already read its start time; advancing earlier could spoil the
  // difference.
  ASSERT_TRUE(ThreadsAsleep(1));
  clock_.Advance(0x20);
  EXPECT_EQ(sleeper.Join(), 0x20u);  // unsigned differences stay right across the wrap
  // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the 32-bit counter keeps 0x10.
  EXPECT_EQ(timeGetTime(), 0x10u);
}

TEST(RealClock, ShortTimeOutsExpire) {
  Handle e{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(e, 5), WAIT_TIMEOUT);
}

TEST(Thread, ExitCodeIsStillActiveUntilTheEnd) {
  Handle go{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<DWORD> seen_id{0};
  TestThread t([&] {
    seen_id = GetCurrentThreadId();
    WaitForSingleObject(go, INFINITE);
    return 42u;
  });
  DWORD code = 0;
  // A nonzero id proves that the thread is running, so the checks below see it before its end.
  ASSERT_TRUE(EventuallyTrue([&] { return seen_id != 0; }));
  EXPECT_EQ(seen_id.load(), t.id());
  EXPECT_NE(t.id(), GetCurrentThreadId());
  EXPECT_TRUE(GetExitCodeThread(t.handle(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t.handle(), 0), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(t.Join(), 42u);
  // The handle stays open until the TestThread is destroyed, and an ended thread stays signalled.
  EXPECT_EQ(WaitForSingleObject(t.handle(), 0), WAIT_OBJECT_0);
}

TEST(Thread, UnsupportedStartArgumentsAreRefused) {
  auto start = [](void*) -> unsigned { return 0; };
  // A missing start routine and a nonzero creation flag are both refused with 0 instead of a
  // thread handle.
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(_beginthreadex(nullptr, 0, start, nullptr, 4 /* suspended */, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace win
