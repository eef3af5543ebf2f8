// The start and stop hand-off between a host thread and a worker thread: the host creates the
// start mutex owned, starts the worker, lets the mutex go and waits on the start semaphore; the
// worker holds the mutex for its whole run and releases the semaphore once loading is done; to
// stop, the host raises a stop request and waits for the mutex.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/critical_section.h"
#include "platform/base/mutex.h"
#include "platform/base/semaphore.h"
#include "platform/base/tests/test_threads.h"
#include "platform/base/thread.h"

namespace win {
namespace {

struct StartRecord {
  HANDLE start_mutex = nullptr;
  HANDLE start_semaphore = nullptr;
  CRITICAL_SECTION lock;
  int stop_request = 0;  // under lock
  std::atomic<bool> loaded{false};
  std::atomic<bool> ran{false};
  bool release_mutex_at_end = true;
  bool load_fails = false;
};

unsigned WorkerProc(void* argument) {
  auto* record = static_cast<StartRecord*>(argument);
  if (WaitForSingleObject(record->start_mutex, INFINITE) != WAIT_OBJECT_0) return 99;
  record->loaded = true;  // the container has been read
  ReleaseSemaphore(record->start_semaphore, 1, nullptr);
  if (!record->load_fails) {
    for (;;) {
      EnterCriticalSection(&record->lock);
      int stop = record->stop_request;
      LeaveCriticalSection(&record->lock);
      if (stop) break;
      Sleep(1);
    }
    record->ran = true;
  }
  if (record->release_mutex_at_end) ReleaseMutex(record->start_mutex);
  return 0;
}

struct HandOffCase {
  const char* name;
  bool release_mutex_at_end;
  bool load_fails;
  DWORD expected_mutex_wait;
};

class StartHandOff : public ::testing::TestWithParam<HandOffCase> {};

TEST_P(StartHandOff, HostWaitsForLoadingThenForTheEndOfTheRun) {
  const HandOffCase& c = GetParam();
  StartRecord record;
  record.release_mutex_at_end = c.release_mutex_at_end;
  record.load_fails = c.load_fails;
  InitializeCriticalSection(&record.lock);

  record.start_mutex = CreateMutex(nullptr, TRUE, nullptr);
  record.start_semaphore = CreateSemaphore(nullptr, 0, 5, nullptr);
  ASSERT_NE(record.start_mutex, nullptr);
  ASSERT_NE(record.start_semaphore, nullptr);
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerProc, &record, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(ReleaseMutex(record.start_mutex));
  EXPECT_EQ(WaitForSingleObject(record.start_semaphore, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(record.loaded);

  // Stop: raise the request, then wait for the mutex while the thread is still active.
  EnterCriticalSection(&record.lock);
  record.stop_request = 1;
  LeaveCriticalSection(&record.lock);
  DWORD code = 0;
  if (GetExitCodeThread(thread, &code) && code == STILL_ACTIVE) {
    EXPECT_EQ(WaitForSingleObject(record.start_mutex, INFINITE), c.expected_mutex_wait);
  } else {
    EXPECT_EQ(WaitForSingleObject(record.start_mutex, 0), c.expected_mutex_wait);
  }
  EXPECT_EQ(record.ran.load(), !c.load_fails);
  // Both go while the host owns the mutex.
  EXPECT_TRUE(CloseHandle(record.start_mutex));
  EXPECT_TRUE(CloseHandle(record.start_semaphore));
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  DeleteCriticalSection(&record.lock);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartHandOff,
    ::testing::Values(HandOffCase{"RunEndsNormally", true, false, WAIT_OBJECT_0},
                      HandOffCase{"LoadingFails", true, true, WAIT_OBJECT_0},
                      HandOffCase{"ThreadEndsHoldingTheMutex", false, false, WAIT_ABANDONED_0}),
    [](const ::testing::TestParamInfo<HandOffCase>& info) { return std::string(info.param.name); });

TEST(StartHandOffDetail, TheWorkerHoldsTheMutexForItsWholeRun) {
  StartRecord record;
  InitializeCriticalSection(&record.lock);
  record.start_mutex = CreateMutex(nullptr, TRUE, nullptr);
  record.start_semaphore = CreateSemaphore(nullptr, 0, 5, nullptr);
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerProc, &record, 0, nullptr));
  ReleaseMutex(record.start_mutex);
  WaitForSingleObject(record.start_semaphore, INFINITE);
  EXPECT_EQ(WaitForSingleObject(record.start_mutex, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  EnterCriticalSection(&record.lock);
  record.stop_request = 1;
  LeaveCriticalSection(&record.lock);
  EXPECT_EQ(WaitForSingleObject(record.start_mutex, INFINITE), WAIT_OBJECT_0);
  CloseHandle(record.start_mutex);
  CloseHandle(record.start_semaphore);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  DeleteCriticalSection(&record.lock);
}

}  // namespace
}  // namespace win
