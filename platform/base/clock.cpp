/*
 * Serves the layer's time from an installed ClockSource, or from the real monotonic clock when
 * none is installed. Manual clocks and clock changes publish the new time first and then wake the
 * sleeping threads under the kernel lock, so a woken thread measures its deadline on the new time.
 * The real clock also shares its latest reading with the cheaper stamps, which keeps the two in
 * order.
 */
#include "platform/base/clock.h"

#include <algorithm>

#include <sys/resource.h>
#include <time.h>

#include "platform/base/kernel_lock.h"
#include "platform/base/thread_record.h"

namespace platform {
namespace {

// The latest value the real clock has answered: the floor of its stamps.
std::atomic<std::uint64_t> g_latest_real_ms{0};

// Milliseconds of the monotonic clock, which counts from system start as the Windows counters do.
class RealClock final : public ClockSource {
 public:
  std::uint64_t NowMs() const override {
    const auto ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count());
    std::uint64_t latest = g_latest_real_ms.load(std::memory_order_relaxed);
    // Raises the shared maximum without a lock. A failed exchange reloads latest, and the loop
    // ends once another thread has stored an equal or later value.
    while (ms > latest && !g_latest_real_ms.compare_exchange_weak(latest, ms, std::memory_order_release,
                                                                  std::memory_order_relaxed)) {
    }
    return ms;
  }
  // The monotonic clock as of the last scheduler tick: the same count, cheaper to read, never
  // ahead of NowMs.
  static std::uint64_t StampMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const std::uint64_t coarse = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
    // The coarse clock can lag a NowMs already answered: if that was 1007 and the coarse reading
    // is 1004, the stamp is 1007.
    return std::max(coarse, g_latest_real_ms.load(std::memory_order_acquire));
  }
  std::optional<std::chrono::steady_clock::time_point> RealTimeOf(std::uint64_t ms) const override {
    // Valid because NowMs counts from the same steady_clock epoch.
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
  }
};

RealClock g_real_clock;
std::atomic<ClockSource*> g_clock{nullptr};

void WakeSleepers() {
  KernelLock lock(KernelMutex());
  WakeAllThreads();
}

}  // namespace

ManualClock::ManualClock(std::uint64_t start_ms) : now_(start_ms) {}

std::uint64_t ManualClock::NowMs() const { return now_.load(std::memory_order_acquire); }

std::optional<std::chrono::steady_clock::time_point> ManualClock::RealTimeOf(std::uint64_t) const {
  // No real moment can be given for a clock that moves only when stepped, so its sleepers depend
  // on WakeSleepers.
  return std::nullopt;
}

void ManualClock::Advance(std::uint64_t ms) {
  now_.fetch_add(ms, std::memory_order_acq_rel);
  WakeSleepers();
}

void ManualClock::Set(std::uint64_t ms) {
  std::uint64_t old = now_.load(std::memory_order_acquire);
  // Moves forward only: at 100, Set(80) leaves 100. The retry keeps a concurrent Advance from
  // being overwritten by an earlier time.
  while (ms > old && !now_.compare_exchange_weak(old, ms, std::memory_order_acq_rel)) {
  }
  WakeSleepers();
}

void InstallClockSource(ClockSource* clock) {
  g_clock.store(clock, std::memory_order_release);
  WakeSleepers();
}

const ClockSource& Clock() {
  // Loaded once, so the null test and the dereference see the same pointer.
  ClockSource* clock = g_clock.load(std::memory_order_acquire);
  return clock ? *clock : g_real_clock;
}

std::uint64_t NowMs() { return Clock().NowMs(); }

std::uint64_t StampMs() {
  ClockSource* clock = g_clock.load(std::memory_order_acquire);
  return clock ? clock->NowMs() : RealClock::StampMs();
}

ScopedManualClock::ScopedManualClock(std::uint64_t start_ms) : ManualClock(start_ms) {
  InstallClockSource(this);
}

// Runs before the ManualClock base is destroyed, so the clock is uninstalled while its time still
// exists. It puts back the real clock, not a previously installed one, so these scopes do not
// nest.
ScopedManualClock::~ScopedManualClock() { InstallClockSource(nullptr); }

namespace {

double ProcessorSecondsOf(int who) {
  rusage usage{};
  if (getrusage(who, &usage) != 0) return 0;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

double ProcessProcessorSeconds() { return ProcessorSecondsOf(RUSAGE_SELF); }
double ThreadProcessorSeconds() { return ProcessorSecondsOf(RUSAGE_THREAD); }

double ProcessUserSeconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

std::int64_t CalendarSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace platform

namespace win {

// The cast keeps the low 32 bits, so 0x100000005 reads as 5.
DWORD timeGetTime() { return static_cast<DWORD>(platform::NowMs()); }
DWORD GetTickCount() { return static_cast<DWORD>(platform::NowMs()); }

}  // namespace win
