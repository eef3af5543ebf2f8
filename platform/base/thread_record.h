// Every thread that uses the layer has a record: its Windows-style thread id, the condition
// variable it sleeps on while it waits under the kernel lock, and the mutexes it owns. Threads
// started by _beginthreadex get theirs at start; any other thread gets one on first use. The
// record is retired when the thread ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/win_types.h"

namespace platform {

class MutexObject;

class ThreadRecord {
 public:
  explicit ThreadRecord(win::DWORD id) : id_(id) {}
  ThreadRecord(const ThreadRecord&) = delete;
  ThreadRecord& operator=(const ThreadRecord&) = delete;

  win::DWORD id() const { return id_; }
  std::condition_variable& wake() { return wake_; }
  // Wakes the thread when it sleeps in SleepOnce. Call with the kernel lock held, after changing
  // what the thread waits for. From then on the thread no longer counts as sleeping.
  void Wake();

  // Guarded by the kernel lock.
  std::vector<std::weak_ptr<MutexObject>> owned_mutexes;
  bool exited = false;
  bool sleeping = false;               // inside SleepOnce and not woken since
  bool leaves_with_handle = false;     // started by _beginthreadex: unregistered once signalled
  std::uint64_t sleep_deadline = 0;    // the clock time it sleeps until (kNoDeadline: none)

 private:
  const win::DWORD id_;
  std::condition_variable wake_;
};

// The calling thread's record, made on first use.
ThreadRecord& CurrentThreadRecord();
std::shared_ptr<ThreadRecord> CurrentThreadRecordShared();

// The record of a thread that has not ended, or null.
std::shared_ptr<ThreadRecord> FindThreadRecord(win::DWORD id);

// A record with a fresh id for a thread about to start, entered into the registry at once; the
// new thread adopts it first thing. A thread that could not start discards its record.
std::shared_ptr<ThreadRecord> NewThreadRecord();
void AdoptThreadRecord(std::shared_ptr<ThreadRecord> record);
void DiscardThreadRecord(const std::shared_ptr<ThreadRecord>& record);
// Takes a thread started by _beginthreadex out of the registry once its handle is signalled, so a
// virtual clock counts it until whoever waits for it has been woken. Kernel lock held.
void UnregisterEndedThreadLocked(const ThreadRecord& record);

// Ends the calling thread's use of the layer: runs the exit hooks, abandons the mutexes it still
// owns and retires its record. Runs once; threads started by _beginthreadex run it before their
// handle is signalled, any other thread when its thread-local storage goes away.
void RunThreadExit();

// A hook that retires per-thread state of a higher part of the layer (the window manager's
// windows and message queue). Called on the ending thread, no lock held.
using ThreadExitHook = void (*)(win::DWORD thread_id);
void AddThreadExitHook(ThreadExitHook hook);

// Wakes every thread that sleeps in the layer. Call with the kernel lock held.
void WakeAllThreads();
// Wakes the sleeping threads whose deadline is at or before ms. Kernel lock held.
void WakeThreadsDueBy(std::uint64_t ms);

// The sleeping state of every live thread. Kernel lock held.
struct SleepSurvey {
  int live = 0;
  int sleeping = 0;
  std::uint64_t earliest = UINT64_MAX;           // earliest deadline of the sleepers
  std::uint64_t earliest_except = UINT64_MAX;    // the same without the excluded thread
};
SleepSurvey SurveySleepersLocked(win::DWORD excluded_thread);
// How many threads sleep in SleepOnce now. Kernel lock held.
int SleepingCountLocked();

}  // namespace platform
