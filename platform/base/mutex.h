// Mutexes: owned by one thread at a time, recursively. A mutex whose owner thread ends while
// holding it is abandoned: the next thread that waits for it gets it with WAIT_ABANDONED_0. A
// mutex may be closed while it is owned; it then simply goes away.
#pragma once

#include "platform/base/wait.h"

namespace win {

// Named mutexes are not supported: name must be null.
HANDLE CreateMutex(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, const CHAR* name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

}  // namespace win

namespace platform {

class MutexObject final : public WaitableObject {
 public:
  bool IsSignaledFor(const ThreadRecord& waiter) const override;
  bool Acquire(ThreadRecord& waiter) override;
  // Kernel lock held. Answers false when thread is not the owner.
  bool Release(ThreadRecord& thread);
  // Kernel lock held: the owner has ended.
  void Abandon();
  win::DWORD owner_id() const { return owner_; }

 private:
  win::DWORD owner_ = 0;
  win::DWORD recursion_ = 0;
  bool abandoned_ = false;
};

// Abandons every mutex that thread still owns. Kernel lock held.
void AbandonMutexesOwnedBy(ThreadRecord& thread);

}  // namespace platform
