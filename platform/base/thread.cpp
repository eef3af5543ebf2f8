/*
 * Runs start routines on detached std::threads behind Windows-style handles. A start makes a
 * thread record and a ThreadObject with the same id; the new thread adopts the record, runs the
 * routine, retires its per-thread state and only then signals the object, whose exit code
 * GetExitCodeThread reads under the same kernel lock.
 */
#include "platform/base/thread.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread_record.h"

namespace platform {

// Waiters test ended_ again once woken, so it has to be set before WakeAllThreads.
void ThreadObject::End(win::DWORD exit_code) {
  exit_code_ = exit_code;
  ended_ = true;
  WakeAllThreads();
}

}  // namespace platform

namespace win {

std::uintptr_t _beginthreadex(void* security, unsigned stack_size, ThreadStartRoutine start,
                              void* argument, unsigned init_flags, unsigned* thread_id) {
  if (!start || security || stack_size != 0 || init_flags != 0) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto record = platform::NewThreadRecord();
  auto object = std::make_shared<platform::ThreadObject>(record->id());
  HANDLE handle = platform::RegisterHandle(object);
  try {
    std::thread([record, object, start, argument] {
      platform::AdoptThreadRecord(record);
      unsigned code = start(argument);
      // Windows, mutexes and queues of the thread go before its handle is signalled, so whoever
      // waits for the thread sees them gone.
      platform::RunThreadExit();
      // One hold of the lock covers both steps: End marks the waiters awake before the
      // unregistering lets a virtual clock survey the sleepers, so time cannot jump past them.
      platform::KernelLock lock(platform::KernelMutex());
      object->End(code);
      platform::UnregisterEndedThreadLocked(*record);
    }).detach();
  } catch (const std::system_error&) {
    // The record is registered already; left there, it would count as a live thread that never
    // sleeps and hold a virtual clock still.
    platform::DiscardThreadRecord(record);
    CloseHandle(handle);
    errno = EAGAIN;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (thread_id) *thread_id = record->id();
  return reinterpret_cast<std::uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exit_code) {
  auto thread = platform::LookupHandleAs<platform::ThreadObject>(handle);
  if (!thread || !exit_code) {
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::KernelLock lock(platform::KernelMutex());
  *exit_code = thread->ExitCode();
  return TRUE;
}

DWORD GetCurrentThreadId() { return platform::CurrentThreadRecord().id(); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

}  // namespace win
