/*
 * Events are a single flag guarded by the kernel lock. SetEvent and ResetEvent share one path:
 * look up the handle, take the lock, change the flag. Setting also wakes sleeping threads, which
 * must test the flag again themselves.
 */
#include "platform/base/event.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread_record.h"

namespace platform {

bool EventObject::Acquire(ThreadRecord&) {
  // Consuming the signal here lets one Set satisfy one waiter. The false below means "not
  // abandoned", the sense MutexObject::Acquire gives its result.
  if (!manual_reset_) signaled_ = false;
  return false;
}

void EventObject::Set() {
  signaled_ = true;
  WakeAllThreads();
}

}  // namespace platform

namespace win {
namespace {

template <class Change>
BOOL ChangeEvent(HANDLE handle, Change change) {
  auto event = platform::LookupHandleAs<platform::EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::KernelLock lock(platform::KernelMutex());
  change(*event);
  return TRUE;
}

}  // namespace

HANDLE CreateEvent(SECURITY_ATTRIBUTES*, BOOL manual_reset, BOOL initial_state, const CHAR* name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return platform::RegisterHandle(
      std::make_shared<platform::EventObject>(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE event) {
  return ChangeEvent(event, [](platform::EventObject& e) { e.Set(); });
}

BOOL ResetEvent(HANDLE event) {
  return ChangeEvent(event, [](platform::EventObject& e) { e.Reset(); });
}

}  // namespace win
