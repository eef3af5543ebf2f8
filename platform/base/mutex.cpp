/*
 * Ownership is a thread id, 0 when free, plus a recursion count. Each owner's record also lists
 * its mutexes weakly, and Acquire and Release keep that list in step with the id.
 * AbandonMutexesOwnedBy relies on it to find what an ending thread still holds.
 */
#include "platform/base/mutex.h"

#include <algorithm>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread_record.h"

namespace platform {

bool MutexObject::IsSignaledFor(const ThreadRecord& waiter) const {
  return owner_ == 0 || owner_ == waiter.id();
}

bool MutexObject::Acquire(ThreadRecord& waiter) {
  if (owner_ == waiter.id()) {
    // Nested acquisitions add no second list entry: after two, recursion_ is 2, and the first
    // Release leaves 1 with the owner unchanged.
    ++recursion_;
    return false;
  }
  owner_ = waiter.id();
  recursion_ = 1;
  // shared_from_this needs a shared_ptr to own the mutex already, as CreateMutex ensures.
  waiter.owned_mutexes.push_back(
      std::static_pointer_cast<MutexObject>(shared_from_this()));
  // Abandonment is reported once, to the next owner, then forgotten.
  bool was_abandoned = abandoned_;
  abandoned_ = false;
  return was_abandoned;
}

bool MutexObject::Release(ThreadRecord& thread) {
  if (owner_ != thread.id()) return false;
  if (--recursion_ > 0) return true;
  owner_ = 0;
  auto& owned = thread.owned_mutexes;
  // Also sweeps out expired entries, left by mutexes destroyed while owned.
  owned.erase(std::remove_if(owned.begin(), owned.end(),
                             [this](const std::weak_ptr<MutexObject>& m) {
                               auto locked = m.lock();
                               return !locked || locked.get() == this;
                             }),
              owned.end());
  WakeAllThreads();
  return true;
}

// Leaves the owner's list alone, because AbandonMutexesOwnedBy is iterating over it and clears it
// afterwards.
void MutexObject::Abandon() {
  owner_ = 0;
  recursion_ = 0;
  abandoned_ = true;
  WakeAllThreads();
}

void AbandonMutexesOwnedBy(ThreadRecord& thread) {
  for (auto& weak : thread.owned_mutexes) {
    auto mutex = weak.lock();
    if (mutex && mutex->owner_id() == thread.id()) mutex->Abandon();
  }
  thread.owned_mutexes.clear();
}

}  // namespace platform

namespace win {

HANDLE CreateMutex(SECURITY_ATTRIBUTES*, BOOL initial_owner, const CHAR* name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto mutex = std::make_shared<platform::MutexObject>();
  if (initial_owner) {
    platform::ThreadRecord& self = platform::CurrentThreadRecord();
    platform::KernelLock lock(platform::KernelMutex());
    mutex->Acquire(self);
  }
  return platform::RegisterHandle(std::move(mutex));
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = platform::LookupHandleAs<platform::MutexObject>(handle);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::ThreadRecord& self = platform::CurrentThreadRecord();
  platform::KernelLock lock(platform::KernelMutex());
  if (!mutex->Release(self)) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
