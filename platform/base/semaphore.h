// Counting semaphores with a maximum count: releasing past the maximum fails and changes nothing.
#pragma once

#include "platform/base/wait.h"

namespace win {

// Fails with ERROR_INVALID_PARAMETER unless 0 <= initial_count <= maximum_count and
// maximum_count > 0. Named semaphores are not supported: name must be null.
HANDLE CreateSemaphore(SECURITY_ATTRIBUTES* attributes, LONG initial_count, LONG maximum_count,
                       const CHAR* name);
// Adds count (> 0); stores the count before into previous_count when it is not null. Fails with
// ERROR_TOO_MANY_POSTS when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous_count);

}  // namespace win

namespace platform {

class SemaphoreObject final : public WaitableObject {
 public:
  SemaphoreObject(win::LONG count, win::LONG maximum) : count_(count), maximum_(maximum) {}
  bool IsSignaledFor(const ThreadRecord&) const override { return count_ > 0; }
  bool Acquire(ThreadRecord&) override {
    --count_;
    return false;
  }
  // Kernel lock held.
  bool Release(win::LONG count, win::LONG* previous);

 private:
  win::LONG count_;
  const win::LONG maximum_;
};

}  // namespace platform
