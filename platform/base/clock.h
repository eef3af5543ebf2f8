// The layer's one clock. timeGetTime and GetTickCount read it, and every wait with a time-out
// measures its time-out on it, so a test that installs a manual clock can step time instead of
// sleeping: a thread waiting 50 ms wakes when the test advances the clock by 50 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/base/win_types.h"

namespace platform {

// A source of milliseconds. The value never goes backwards.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual std::uint64_t NowMs() const = 0;
  // The steady-clock moment at which NowMs() reaches ms, for clocks that follow real time. Clocks
  // that move only when stepped answer nullopt and wake the sleeping threads themselves.
  virtual std::optional<std::chrono::steady_clock::time_point> RealTimeOf(std::uint64_t ms) const = 0;
  // Called with the kernel lock held whenever a thread starts sleeping in the layer or a thread
  // ends: a clock that moves by the threads' waits (virtual_clock.h) looks at them here.
  virtual void SleepersChangedLocked() const {}
};

// A clock that stands still until stepped. Stepping wakes every thread that waits in the layer,
// so waits with time-outs see the new time.
class ManualClock : public ClockSource {
 public:
  explicit ManualClock(std::uint64_t start_ms = 0x10000);
  std::uint64_t NowMs() const override;
  std::optional<std::chrono::steady_clock::time_point> RealTimeOf(std::uint64_t ms) const override;
  void Advance(std::uint64_t ms);
  void Set(std::uint64_t ms);

 private:
  std::atomic<std::uint64_t> now_;
};

// Makes clock the layer's clock; null puts the real clock back. A clock must outlive its
// installation and every wait that started under it. Sleeping threads are woken so that they
// measure their deadlines on the new clock.
void InstallClockSource(ClockSource* clock);
const ClockSource& Clock();
std::uint64_t NowMs();
// The time stamped on a queued message: an installed clock's NowMs; on the real clock a cheaper
// reading that may trail NowMs by up to a scheduler tick, yet is never earlier than a value NowMs
// answered before it nor later than one NowMs answers after it.
std::uint64_t StampMs();

// A manual clock installed for the lifetime of the object (tests).
class ScopedManualClock : public ManualClock {
 public:
  explicit ScopedManualClock(std::uint64_t start_ms = 0x10000);
  ~ScopedManualClock() override;
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;
};

// The calendar time in whole seconds since 1970-01-01 00:00 UTC, as the C library's time()
// answers it; the real time, whatever clock is installed.
std::int64_t CalendarSeconds();

// Processor time (user and system) used so far by the whole process and by the calling thread,
// in seconds: what benchmarks measure a wait's idleness by.
double ProcessProcessorSeconds();
double ThreadProcessorSeconds();
// User time alone (what other programs' own benchmarks report as theirs), whole process.
double ProcessUserSeconds();

}  // namespace platform

namespace win {

// Milliseconds on the layer's clock, wrapping at 2^32 like the Windows counters.
DWORD timeGetTime();
DWORD GetTickCount();

}  // namespace win
