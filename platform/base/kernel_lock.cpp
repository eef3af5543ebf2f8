#include "platform/base/kernel_lock.h"

#include "platform/base/clock.h"
#include "platform/base/thread_record.h"

namespace platform {

std::mutex& KernelMutex() {
  // Never destroyed: threads may still use the layer while static objects are being destroyed.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::uint64_t DeadlineAfter(win::DWORD timeout_ms) {
  if (timeout_ms == win::INFINITE) return kNoDeadline;
  return NowMs() + timeout_ms;
}

void MarkSleepingLocked(ThreadRecord& record, std::uint64_t deadline);
void MarkAwakeLocked(ThreadRecord& record);

namespace {

// Counts the thread as sleeping for the scope (a Wake ends that early).
struct SleepingMark {
  SleepingMark(ThreadRecord& self, std::uint64_t deadline) : self_(self) {
    MarkSleepingLocked(self, deadline);
    Clock().SleepersChangedLocked();
  }
  ~SleepingMark() { MarkAwakeLocked(self_); }
  ThreadRecord& self_;
};

}  // namespace

bool SleepOnce(KernelLock& lock, ThreadRecord& self, std::uint64_t deadline) {
  if (deadline == kNoDeadline) {
    SleepingMark counted(self, deadline);
    if (!self.sleeping) return true;  // woken while marking (a virtual clock's idle call)
    self.wake().wait(lock);
    return true;
  }
  const ClockSource& clock = Clock();
  if (clock.NowMs() >= deadline) return false;
  SleepingMark counted(self, deadline);
  // A virtual clock may have moved on to this very deadline while the thread was being counted.
  if (!self.sleeping) return true;
  if (auto when = clock.RealTimeOf(deadline)) {
    self.wake().wait_until(lock, *when);
  } else {
    // A manual clock wakes every sleeper when it is stepped.
    self.wake().wait(lock);
  }
  return true;
}

int SleepingThreadCount() {
  KernelLock lock(KernelMutex());
  return SleepingCountLocked();
}

}  // namespace platform
