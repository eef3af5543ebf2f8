/*
 * Keeps a simulated time that moves only while no thread is running or marked busy.
 * SleepersChangedLocked makes the decision from a survey of the registry: it leaves time alone,
 * wakes the host, or jumps to the earliest deadline and wakes the threads due. The settling flag
 * and the idle mark turn a jump into a wake of the host.
 */
#include "platform/base/virtual_clock.h"

#include "platform/base/thread_record.h"

namespace platform {

VirtualClock::VirtualClock(std::uint64_t start_ms) : now_(start_ms) {}

std::uint64_t VirtualClock::NowMs() const { return now_.load(std::memory_order_acquire); }

std::optional<std::chrono::steady_clock::time_point> VirtualClock::RealTimeOf(std::uint64_t) const {
  return std::nullopt;
}

void VirtualClock::SleepersChangedLocked() const {
  if (busy_.load(std::memory_order_acquire) > 0) return;
  const win::DWORD host = host_.load(std::memory_order_acquire);
  const SleepSurvey survey = SurveySleepersLocked(host);
  if (survey.live == 0 || survey.sleeping < survey.live) return;
  if (settling_.load(std::memory_order_acquire)) {
    // The host only waits for the others to settle: time stands still.
    if (auto record = FindThreadRecord(host)) record->Wake();
    return;
  }
  // A host alone has no run left to be idle.
  if (survey.earliest_except == kNoDeadline && host_due_.load(std::memory_order_acquire) == kNoDeadline &&
      host != 0 && survey.live > 1) {
    // Reported once, until the host clears it; after that time goes on as usual.
    if (idle_at_.load(std::memory_order_acquire) == kNoDeadline) {
      idle_at_.store(NowMs(), std::memory_order_release);
      if (auto record = FindThreadRecord(host)) record->Wake();
      return;
    }
  }
  if (survey.earliest == kNoDeadline) return;  // every thread waits for ever: nothing can move time
  // With all threads asleep at 1000 and deadlines of 1016 and 1500, time becomes 1016 and only the
  // first sleeper is woken.
  if (survey.earliest > NowMs()) now_.store(survey.earliest, std::memory_order_release);
  WakeThreadsDueBy(NowMs());
}

void VirtualClock::SetHost(win::DWORD thread_id) { host_.store(thread_id, std::memory_order_release); }

void VirtualClock::SetHostWorkDue(std::uint64_t ms) { host_due_.store(ms, std::memory_order_release); }

std::uint64_t VirtualClock::IdleAt() const { return idle_at_.load(std::memory_order_acquire); }

void VirtualClock::ClearIdle() { idle_at_.store(kNoDeadline, std::memory_order_release); }

// Call it on the thread given to SetHost, as the settling branch above wakes that one for the next
// check.
void VirtualClock::WaitUntilOthersSleep() {
  ThreadRecord& self = CurrentThreadRecord();
  KernelLock lock(KernelMutex());
  settling_.store(true, std::memory_order_release);
  for (;;) {
    const SleepSurvey survey = SurveySleepersLocked(self.id());
    // The caller is awake here and counts as live: with 4 live threads, 3 sleepers are enough.
    if (busy_.load(std::memory_order_acquire) == 0 && survey.sleeping >= survey.live - 1) break;
    SleepOnce(lock, self, kNoDeadline);
  }
  settling_.store(false, std::memory_order_release);
}

void VirtualClock::AddBusy() { busy_.fetch_add(1, std::memory_order_acq_rel); }

// The last thread may have fallen asleep while the mark was held, so the survey is repeated here;
// otherwise nothing might move time again.
void VirtualClock::RemoveBusy() {
  KernelLock lock(KernelMutex());
  busy_.fetch_sub(1, std::memory_order_acq_rel);
  SleepersChangedLocked();
}

ScopedVirtualClock::ScopedVirtualClock(std::uint64_t start_ms) : VirtualClock(start_ms) { InstallClockSource(this); }

ScopedVirtualClock::~ScopedVirtualClock() { InstallClockSource(nullptr); }

// The cast gives null for another kind of clock. The pointer is kept so that the mark leaves the
// clock it was put on.
ClockBusy::ClockBusy() : clock_(dynamic_cast<VirtualClock*>(const_cast<ClockSource*>(&Clock()))) {
  if (clock_) clock_->AddBusy();
}

ClockBusy::~ClockBusy() {
  if (clock_) clock_->RemoveBusy();
}

}  // namespace platform
