/*
 * Puts messages into thread queues and takes them out again, with the kernel lock guarding the
 * queues. Posting stores the message and wakes the queue's thread. PeekMessage and GetMessage both
 * go through TakeLocked, which leaves the retrieval order to RetrieveLocked except in one quick
 * case. GetMessage sleeps between tries, while MsgWaitForMultipleObjects only watches the queue
 * through a wait condition and takes nothing out.
 */
#include "platform/window/message_queue.h"

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/wait.h"
#include "platform/window/message_retrieval.h"
#include "platform/window/window_messages.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

constexpr std::size_t kMaxPosted = 10000;

BOOL PostToQueueLocked(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (queue.posted.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  // The time and cursor position stored are those of posting, not of retrieval.
  queue.posted.push_back(
      {hwnd, message, wparam, lparam, static_cast<DWORD>(platform::StampMs()), TheState().cursor});
  queue.thread->Wake();
  return TRUE;
}

// Lets a wait for handles also end on what the queue holds. It shares ownership of the queue,
// which therefore outlives the wait, and it reports the next timer only if the mask asks for
// timers, since otherwise a timer falling due could not make Ready true.
class QueueWaitCondition final : public platform::WaitCondition {
 public:
  QueueWaitCondition(std::shared_ptr<ThreadQueue> queue, DWORD mask)
      : queue_(std::move(queue)), mask_(mask) {}
  bool Ready() override { return QueueStatusLocked(*queue_, kNoFilter) & mask_; }
  std::uint64_t NextChange() override {
    return (mask_ & QS_TIMER) ? NextTimerDueLocked(*queue_, kNoFilter) : platform::kNoDeadline;
  }

 private:
  std::shared_ptr<ThreadQueue> queue_;
  DWORD mask_;
};

bool ValidFilter(HWND hwnd) {
  return !hwnd || hwnd == kThreadMessagesOnly || FindWindowLocked(hwnd);
}

// Takes the next message; its window is looked up while the lock is held, so that the
// DispatchMessage that follows finds it without the lock.
bool TakeLocked(KernelLock& lock, ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG* msg) {
  // The quick case is kept this narrow because a filter may have to skip messages, a peek must
  // leave the message in place, and pending sent messages have to be handled before a posted one
  // is returned.
  const bool takes_all = !filter.hwnd && filter.first == 0 && filter.last == 0;
  if (takes_all && remove && queue.incoming.empty() && !queue.posted.empty()) {
    // What RetrieveLocked would take first, without its walk through the queue's parts.
    *msg = queue.posted.front();
    queue.posted.pop_front();
  } else if (!RetrieveLocked(lock, queue, filter, remove, msg)) {
    return false;
  }
  FindWindowLocked(msg->hwnd);
  return true;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  KernelLock lock(KernelMutex());
  if (!hwnd) return PostToQueueLocked(*CurrentQueueLocked(), nullptr, message, wparam, lparam);
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->IsDesktop()) return TRUE;  // accepted and dropped
  return PostToQueueLocked(*w->queue, hwnd, message, wparam, lparam);
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  KernelLock lock(KernelMutex());
  auto queue = QueueOfLocked(thread_id);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostToQueueLocked(*queue, nullptr, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) {
  KernelLock lock(KernelMutex());
  auto queue = CurrentQueueLocked();
  // Quitting is a flag and not a queue entry, so it does not count towards kMaxPosted, and a
  // second call before retrieval just replaces the exit code.
  queue->quit_posted = true;
  queue->quit_code = exit_code;
  queue->thread->Wake();
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  KernelLock lock(KernelMutex());
  if (!msg || !ValidFilter(hwnd)) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TakeLocked(lock, CurrentQueueRefLocked(), {hwnd, first, last}, (remove & PM_REMOVE) != 0, msg) ? TRUE
                                                                                                      : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  KernelLock lock(KernelMutex());
  if (!msg || !ValidFilter(hwnd)) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadQueue& queue = CurrentQueueRefLocked();
  platform::ThreadRecord& self = *queue.thread;
  const MessageFilter filter{hwnd, first, last};
  for (;;) {
    // Each wake leads to a new try, because what arrived may not pass the filter or may be a sent
    // message, which is handled inside TakeLocked without being returned. The next due time covers
    // timers, which fall due without anyone posting.
    if (TakeLocked(lock, queue, filter, true, msg)) return msg->message == WM_QUIT ? 0 : 1;
    platform::SleepOnce(lock, self, NextTimerDueLocked(queue, filter));
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                DWORD timeout_ms, DWORD wake_mask) {
  std::shared_ptr<ThreadQueue> queue;
  {
    KernelLock lock(KernelMutex());
    queue = CurrentQueueLocked();
  }
  QueueWaitCondition condition(std::move(queue), wake_mask);
  return platform::WaitForObjects(count, handles, wait_all != FALSE, timeout_ms, &condition);
}

}  // namespace win
