// Threads: started as the C run-time's _beginthreadex starts them, with a handle that is signalled
// when the thread has ended and that keeps its exit code.
#pragma once

#include <cstdint>

#include "platform/base/wait.h"

namespace win {

inline constexpr DWORD STILL_ACTIVE = 259;

using ThreadStartRoutine = unsigned (*)(void* argument);

// Starts start(argument) on a new thread and answers its handle (close it with CloseHandle), or 0
// when the thread cannot be made. Only the default stack size and no creation flags are
// supported; the security argument must be null. The thread's id goes to *thread_id when given.
// The thread's exit code is start's result.
std::uintptr_t _beginthreadex(void* security, unsigned stack_size, ThreadStartRoutine start,
                              void* argument, unsigned init_flags, unsigned* thread_id);

// STILL_ACTIVE while the thread runs, its exit code after it has ended.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

}  // namespace win

namespace platform {

class ThreadObject final : public WaitableObject {
 public:
  explicit ThreadObject(win::DWORD thread_id) : thread_id_(thread_id) {}
  bool IsSignaledFor(const ThreadRecord&) const override { return ended_; }
  bool Acquire(ThreadRecord&) override { return false; }
  win::DWORD thread_id() const { return thread_id_; }
  // Kernel lock held.
  void End(win::DWORD exit_code);
  win::DWORD ExitCode() const { return ended_ ? exit_code_ : win::STILL_ACTIVE; }

 private:
  const win::DWORD thread_id_;
  bool ended_ = false;
  win::DWORD exit_code_ = 0;
};

}  // namespace platform
