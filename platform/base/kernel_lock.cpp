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

namespace {

int g_sleeping = 0;  // kernel lock

struct SleepingCount {
  SleepingCount() { ++g_sleeping; }
  ~SleepingCount() { --g_sleeping; }
};

}  // namespace

bool SleepOnce(KernelLock& lock, ThreadRecord& self, std::uint64_t deadline) {
  if (deadline == kNoDeadline) {
    SleepingCount counted;
    self.wake().wait(lock);
    return true;
  }
  const ClockSource& clock = Clock();
  if (clock.NowMs() >= deadline) return false;
  SleepingCount counted;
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
  return g_sleeping;
}

}  // namespace platform
