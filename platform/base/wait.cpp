/*
 * Blocks threads until kernel objects are signalled, a further condition is ready or time runs
 * out. The Windows calls hand their arguments to WaitForObjects, which resolves the handles once,
 * then tests and sleeps in a loop under the kernel lock, so no change made under that lock slips
 * in between a test and the sleep.
 */
#include "platform/base/wait.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread_record.h"

namespace platform {

win::DWORD WaitForObjects(win::DWORD count, const win::HANDLE* handles, bool wait_all,
                          win::DWORD timeout_ms, WaitCondition* extra) {
  if (count > win::MAXIMUM_WAIT_OBJECTS || (count == 0 && !extra) || (count > 0 && !handles)) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return win::WAIT_FAILED;
  }
  std::vector<std::shared_ptr<WaitableObject>> objects;
  objects.reserve(count);
  for (win::DWORD i = 0; i < count; ++i) {
    auto object = LookupHandleAs<WaitableObject>(handles[i]);
    if (!object) {
      win::SetLastError(win::ERROR_INVALID_HANDLE);
      return win::WAIT_FAILED;
    }
    // Objects are compared rather than handles: taking an object once may unsignal it, so it
    // cannot stand for two entries.
    if (wait_all && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      win::SetLastError(win::ERROR_INVALID_PARAMETER);
      return win::WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }

  ThreadRecord& self = CurrentThreadRecord();
  // Fixed once before the loop, so wake-ups that satisfy nothing do not lengthen the wait.
  const std::uint64_t deadline = DeadlineAfter(timeout_ms);
  KernelLock lock(KernelMutex());
  for (;;) {
    if (!wait_all) {
      for (win::DWORD i = 0; i < count; ++i) {
        if (objects[i]->IsSignaledFor(self)) {
          bool abandoned = objects[i]->Acquire(self);
          // The lowest signalled index wins: an abandoned mutex at index 2 gives 0x80 + 2 = 0x82.
          return (abandoned ? win::WAIT_ABANDONED_0 : win::WAIT_OBJECT_0) + i;
        }
      }
      if (extra && extra->Ready()) return win::WAIT_OBJECT_0 + count;
    } else {
      bool all = std::all_of(objects.begin(), objects.end(),
                             [&](const auto& object) { return object->IsSignaledFor(self); });
      if (all && (!extra || extra->Ready())) {
        win::DWORD result = win::WAIT_OBJECT_0;
        for (win::DWORD i = 0; i < count; ++i) {
          // Acquire stands first in the test so that it runs for every object, even after an
          // abandoned one has fixed the result.
          if (objects[i]->Acquire(self) && result == win::WAIT_OBJECT_0) {
            result = win::WAIT_ABANDONED_0 + i;
          }
        }
        return result;
      }
    }
    const std::uint64_t now = NowMs();
    // Tested after the objects, so a time-out of 0 still takes one that is signalled now.
    if (now >= deadline) return win::WAIT_TIMEOUT;
    // A change already due that did not make the condition ready must not turn into a spin.
    std::uint64_t wake_at = deadline;
    if (extra) {
      std::uint64_t next = extra->NextChange();
      // At 100 with a deadline of 500, a change due at 200 shortens the sleep to 200; one due at
      // 100 is ignored.
      if (next > now) wake_at = std::min(wake_at, next);
    }
    SleepOnce(lock, self, wake_at);
  }
}

}  // namespace platform

namespace win {

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms) {
  return platform::WaitForObjects(1, &handle, false, timeout_ms, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms) {
  if (count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return platform::WaitForObjects(count, handles, wait_all != FALSE, timeout_ms, nullptr);
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  platform::ThreadRecord& self = platform::CurrentThreadRecord();
  const std::uint64_t deadline = platform::DeadlineAfter(ms);
  platform::KernelLock lock(platform::KernelMutex());
  // Changes elsewhere wake this thread early through WakeAllThreads; it then sleeps on towards the
  // same deadline.
  while (platform::SleepOnce(lock, self, deadline)) {
  }
}

}  // namespace win
