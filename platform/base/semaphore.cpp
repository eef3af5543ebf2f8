/*
 * Keeps the count between 0 and the maximum: CreateSemaphore checks the starting values, and
 * Release refuses a count that does not fit.
 */
#include "platform/base/semaphore.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread_record.h"

namespace platform {

bool SemaphoreObject::Release(win::LONG count, win::LONG* previous) {
  // Comparing with the remaining room avoids overflow in count_ + count. With count_ 3 and
  // maximum_ 5, releasing 2 succeeds and releasing 3 fails before anything is written.
  if (count > maximum_ - count_) return false;
  if (previous) *previous = count_;
  count_ += count;
  WakeAllThreads();
  return true;
}

}  // namespace platform

namespace win {

HANDLE CreateSemaphore(SECURITY_ATTRIBUTES*, LONG initial_count, LONG maximum_count,
                       const CHAR* name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::RegisterHandle(
      std::make_shared<platform::SemaphoreObject>(initial_count, maximum_count));
}

BOOL ReleaseSemaphore(HANDLE handle, LONG count, LONG* previous_count) {
  auto semaphore = platform::LookupHandleAs<platform::SemaphoreObject>(handle);
  if (!semaphore) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Release checks the upper bound alone, so a negative count has to stop here or it would lower
  // the semaphore's count.
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::KernelLock lock(platform::KernelMutex());
  if (!semaphore->Release(count, previous_count)) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
