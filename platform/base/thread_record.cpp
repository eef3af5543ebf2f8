#include "platform/base/thread_record.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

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
  std::lock_guard guard(TheRegistry().mutex);
  TheRegistry().threads.erase(record.id());
}

struct Holder {
  std::shared_ptr<ThreadRecord> record;
  bool retired = false;
  ~Holder() {
    if (record && !retired) Retire(*record);
  }
};

thread_local Holder t_holder;

}  // namespace

ThreadRecord& CurrentThreadRecord() { return *CurrentThreadRecordShared(); }

std::shared_ptr<ThreadRecord> CurrentThreadRecordShared() {
  if (!t_holder.record) {
    t_holder.record = MakeRecord();
    Register(t_holder.record);
  }
  return t_holder.record;
}

std::shared_ptr<ThreadRecord> FindThreadRecord(win::DWORD id) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.mutex);
  auto it = r.threads.find(id);
  return it == r.threads.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadRecord> NewThreadRecord() { return MakeRecord(); }

void AdoptThreadRecord(std::shared_ptr<ThreadRecord> record) {
  Register(record);
  t_holder.record = std::move(record);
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

}  // namespace platform
