#include "platform/base/thread_record.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/base/clock.h"
#include "platform/base/kernel_lock.h"
#include "platform/base/mutex.h"

namespace platform {
namespace {

// The thread registry: a leaf lock, taken inside the kernel lock or alone.
struct Registry {
  std::mutex mutex;
  std::unordered_map<win::DWORD, std::shared_ptr<ThreadRecord>> threads;
  win::DWORD next_id = 0x1000;  // Windows thread ids are multiples of 4
  std::vector<ThreadExitHook> hooks;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::shared_ptr<ThreadRecord> MakeRecord() {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  auto record = std::make_shared<ThreadRecord>(r.next_id);
  r.next_id += 4;
  return record;
}

void Register(const std::shared_ptr<ThreadRecord>& record) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  r.threads.emplace(record->id(), record);
}

void Retire(ThreadRecord& record) {
  std::vector<ThreadExitHook> hooks;
  {
    std::lock_guard guard(TheRegistry().mutex);
    hooks = TheRegistry().hooks;
  }
  for (ThreadExitHook hook : hooks) hook(record.id());
  {
    KernelLock lock(KernelMutex());
    AbandonMutexesOwnedBy(record);
    record.exited = true;
    WakeAllThreads();
  }
  if (record.leaves_with_handle) return;  // see UnregisterEndedThreadLocked
  KernelLock lock(KernelMutex());
  UnregisterEndedThreadLocked(record);
}

// The holder's record as a plain pointer: what CurrentThreadRecord answers without touching the
// shared count. Set with the holder's record, cleared when the holder lets it go.
thread_local ThreadRecord* t_record = nullptr;

struct Holder {
  std::shared_ptr<ThreadRecord> record;
  bool retired = false;
  ~Holder() {
    if (record && !retired) Retire(*record);
    t_record = nullptr;
  }
};

thread_local Holder t_holder;

int g_sleeping = 0;  // kernel lock

}  // namespace

void ThreadRecord::Wake() {
  // Only SleepOnce waits on the condition variable, and only while marked sleeping; a thread that
  // is no longer marked has been notified already, or is not waiting at all.
  if (!sleeping) return;
  sleeping = false;
  --g_sleeping;
  wake_.notify_all();
}

int SleepingCountLocked() { return g_sleeping; }

void MarkSleepingLocked(ThreadRecord& record, std::uint64_t deadline) {
  if (!record.sleeping) ++g_sleeping;
  record.sleeping = true;
  record.sleep_deadline = deadline;
}

void MarkAwakeLocked(ThreadRecord& record) {
  if (record.sleeping) --g_sleeping;
  record.sleeping = false;
}

ThreadRecord& CurrentThreadRecord() {
  if (ThreadRecord* record = t_record) return *record;
  return *CurrentThreadRecordShared();
}

std::shared_ptr<ThreadRecord> CurrentThreadRecordShared() {
  if (!t_holder.record) {
    t_holder.record = MakeRecord();
    Register(t_holder.record);
    t_record = t_holder.record.get();
  }
  return t_holder.record;
}

std::shared_ptr<ThreadRecord> FindThreadRecord(win::DWORD id) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  auto it = r.threads.find(id);
  return it == r.threads.end() ? nullptr : it->second;
}

void UnregisterEndedThreadLocked(const ThreadRecord& record) {
  {
    std::lock_guard guard(TheRegistry().mutex);
    TheRegistry().threads.erase(record.id());
  }
  // One thread fewer may leave every other one asleep.
  Clock().SleepersChangedLocked();
}

std::shared_ptr<ThreadRecord> NewThreadRecord() {
  // Entered at once, so that a virtual clock counts the thread before it runs.
  auto record = MakeRecord();
  record->leaves_with_handle = true;
  Register(record);
  return record;
}

void DiscardThreadRecord(const std::shared_ptr<ThreadRecord>& record) {
  KernelLock lock(KernelMutex());
  {
    std::lock_guard guard(TheRegistry().mutex);
    TheRegistry().threads.erase(record->id());
  }
  Clock().SleepersChangedLocked();
}

void AdoptThreadRecord(std::shared_ptr<ThreadRecord> record) {
  Register(record);
  t_holder.record = std::move(record);
  t_record = t_holder.record.get();
}

void RunThreadExit() {
  if (!t_holder.record || t_holder.retired) return;
  t_holder.retired = true;
  Retire(*t_holder.record);
}

void AddThreadExitHook(ThreadExitHook hook) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  if (std::find(r.hooks.begin(), r.hooks.end(), hook) == r.hooks.end()) r.hooks.push_back(hook);
}

void WakeAllThreads() {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  for (auto& [id, record] : r.threads) record->Wake();
}

void WakeThreadsDueBy(std::uint64_t ms) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  for (auto& [id, record] : r.threads) {
    if (record->sleeping && record->sleep_deadline <= ms) record->Wake();
  }
}

SleepSurvey SurveySleepersLocked(win::DWORD excluded_thread) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  SleepSurvey survey;
  for (auto& [id, record] : r.threads) {
    ++survey.live;
    if (!record->sleeping) continue;
    ++survey.sleeping;
    survey.earliest = std::min(survey.earliest, record->sleep_deadline);
    if (id != excluded_thread) survey.earliest_except = std::min(survey.earliest_except, record->sleep_deadline);
  }
  return survey;
}

}  // namespace platform
