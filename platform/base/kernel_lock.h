// The kernel lock: the one lock over the layer's shared state, and the sleeping and waking of
// threads that wait under it.
//
// Lock order, for the whole layer:
//   1. The kernel lock guards every shared structure of platform/base and platform/window: kernel
//      object states, thread records' owned lists, the atom table, windows and their tree, window
//      classes, message queues, timers, device contexts and the input state.
//   2. Inside it only leaf locks may be taken, which never take another lock: the thread registry
//      and the handle table.
//   3. The GDI layer's locks (platform/gdi/gdi_table.h) come after it: the window layer makes and
//      ends its DCs with the kernel lock held, and nothing in the GDI layer takes the kernel lock.
// No window procedure, timer procedure, thread routine or host callback is ever called while the
// kernel lock is held, so a callback may call any function of the layer and may throw.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/base/win_types.h"

namespace platform {

class ThreadRecord;

using KernelLock = std::unique_lock<std::mutex>;
std::mutex& KernelMutex();

inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;

// The clock time after timeout_ms from now; kNoDeadline for INFINITE.
std::uint64_t DeadlineAfter(win::DWORD timeout_ms);

// Sleeps once, lock held, on self's wake-up until another thread wakes it (WakeAllThreads, or
// self.Wake()) or the clock reaches deadline. Answers false at once when the deadline has passed.
// Wake-ups may be spurious: callers loop on their own condition.
bool SleepOnce(KernelLock& lock, ThreadRecord& self, std::uint64_t deadline);

// How many threads sleep in SleepOnce at this moment; lets tests see that a thread has blocked
// before they step a manual clock or send it something.
int SleepingThreadCount();

// Releases the kernel lock for a scope and takes it back at the end of the scope, also when an
// exception leaves it, so the caller's KernelLock stays in step.
class KernelUnlocked {
 public:
  explicit KernelUnlocked(KernelLock& lock) : lock_(lock) { lock_.unlock(); }
  ~KernelUnlocked() { lock_.lock(); }
  KernelUnlocked(const KernelUnlocked&) = delete;
  KernelUnlocked& operator=(const KernelUnlocked&) = delete;

 private:
  KernelLock& lock_;
};

}  // namespace platform
