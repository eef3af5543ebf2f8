// Waiting for kernel objects: WaitForSingleObject, WaitForMultipleObjects and Sleep, and the
// waiting core that the window manager's MsgWaitForMultipleObjects shares. Waits block on the
// waiting thread's condition variable under the kernel lock and measure time-outs on the
// layer's clock (see clock.h).
#pragma once

#include <cstdint>

#include "platform/base/kernel_lock.h"
#include "platform/base/kernel_object.h"
#include "platform/base/win_types.h"

namespace win {

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);

// Sleep(0) gives up the rest of the time slice; INFINITE sleeps for ever.
void Sleep(DWORD ms);

}  // namespace win

namespace platform {

// A kernel object that a thread can wait for. Both operations run with the kernel lock held; a
// kind that changes its signalled state calls WakeAllThreads under the same lock.
class WaitableObject : public KernelObject {
 public:
  virtual bool IsSignaledFor(const ThreadRecord& waiter) const = 0;
  // Takes the signalled object for the waiter: a mutex becomes owned, a semaphore's count drops,
  // an auto-reset event resets. Answers true when the waiter receives an abandoned mutex.
  virtual bool Acquire(ThreadRecord& waiter) = 0;
};

// A further condition a wait can end on, counted as the object after the last handle: the
// message queue of MsgWaitForMultipleObjects. Both operations run with the kernel lock held.
class WaitCondition {
 public:
  virtual ~WaitCondition() = default;
  virtual bool Ready() = 0;
  // The clock time at which Ready may turn true without anyone waking the thread (a timer).
  virtual std::uint64_t NextChange() { return kNoDeadline; }
};

// The waiting core: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + count when extra
// became ready, WAIT_TIMEOUT or WAIT_FAILED (with the last error set). count may be 0 when extra
// is given.
win::DWORD WaitForObjects(win::DWORD count, const win::HANDLE* handles, bool wait_all,
                          win::DWORD timeout_ms, WaitCondition* extra);

}  // namespace platform
