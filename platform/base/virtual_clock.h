// The virtual clock: time moves only when every thread of the process that uses the layer (every
// thread started through it, and any other from its first call into the layer) sleeps
// in a layer wait (wait functions, message waits, Sleep, a SendMessage waiting for its answer).
// Then it jumps to the earliest deadline among the sleepers and wakes the threads due by then, so
// a run is deterministic and faster than real time. Reading the clock never advances it: a thread
// that computes without waiting holds time still, and so does one marked busy (ClockBusy).
//
// The host thread drives the run (input, frames, the end): its own deadline takes part in the
// jumps, but it names apart the moment its next piece of work for the run is due. When every other
// thread sleeps with no deadline and the host has no work due, the clock is idle: it records the
// time and wakes the host once (until it clears the mark), which ends the run.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/clock.h"
#include "platform/base/kernel_lock.h"

namespace platform {

class VirtualClock : public ClockSource {
 public:
  explicit VirtualClock(std::uint64_t start_ms = 0x10000);
  std::uint64_t NowMs() const override;
  std::optional<std::chrono::steady_clock::time_point> RealTimeOf(std::uint64_t ms) const override;
  void SleepersChangedLocked() const override;

  // The thread that drives the run (0: none) and when its next piece of work is due (kNoDeadline:
  // none left). Kernel lock not held.
  void SetHost(win::DWORD thread_id);
  void SetHostWorkDue(std::uint64_t ms);
  // The clock time at which the run went idle, or kNoDeadline.
  std::uint64_t IdleAt() const;
  void ClearIdle();

  // For the host: returns once every other thread sleeps in the layer, without moving time.
  void WaitUntilOthersSleep();

  // Busy marks (ClockBusy); while one is held time does not jump.
  void AddBusy();
  void RemoveBusy();

 private:
  mutable std::atomic<std::uint64_t> now_;
  std::atomic<win::DWORD> host_{0};
  std::atomic<std::uint64_t> host_due_{kNoDeadline};
  mutable std::atomic<std::uint64_t> idle_at_{kNoDeadline};
  std::atomic<int> busy_{0};
  std::atomic<bool> settling_{false};
};

// A virtual clock installed for the lifetime of the object.
class ScopedVirtualClock : public VirtualClock {
 public:
  explicit ScopedVirtualClock(std::uint64_t start_ms = 0x10000);
  ~ScopedVirtualClock() override;
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
};

// Marks the calling thread's work as busy for the installed virtual clock (none: does nothing):
// for worker threads of back-end libraries that a thread of the run waits on.
class ClockBusy {
 public:
  ClockBusy();
  ~ClockBusy();
  ClockBusy(const ClockBusy&) = delete;
  ClockBusy& operator=(const ClockBusy&) = delete;

 private:
  VirtualClock* clock_;
};

}  // namespace platform
