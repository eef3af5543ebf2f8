/*
 * Timers live in the message queue of the thread that owns them, and the pair of window and id
 * identifies one. Setting a timer stores its period and next due time in that queue and wakes the
 * thread; killing it erases the entry. Both functions hold the kernel lock while they look up the
 * window and touch the list.
 */
#include "platform/window/timers.h"

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/wm_state.h"

namespace win {

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  using namespace platform::wm;
  // An interval of 0 becomes 10 ms, so no timer is stored with a zero period.
  const UINT period = std::clamp(elapse_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  platform::KernelLock lock(platform::KernelMutex());
  std::shared_ptr<ThreadQueue> queue;
  if (hwnd) {
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->thread_id != platform::CurrentThreadRecord().id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    queue = w->queue;
  } else {
    queue = CurrentQueueLocked();
  }
  auto existing = std::find_if(queue->timers.begin(), queue->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // Without a window, an id that matches nothing is discarded and a generated one takes its place.
  // The loop skips numbers that another windowless timer of this queue still uses.
  if (!hwnd && existing == queue->timers.end()) {
    do {
      id = queue->next_timer_id++;
    } while (std::any_of(queue->timers.begin(), queue->timers.end(),
                         [&](const Timer& t) { return !t.hwnd && t.id == id; }));
  }
  Timer timer{hwnd, id, period, platform::NowMs() + period, proc};
  if (existing != queue->timers.end()) {
    *existing = timer;
  } else {
    queue->timers.push_back(timer);
  }
  queue->thread->Wake();  // its next deadline may be sooner now
  // Zero is a valid id for a window's timer but would read as failure, so 1 is answered. The
  // stored id stays 0, and KillTimer must be given 0.
  if (hwnd) return id ? id : 1;
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  using namespace platform::wm;
  platform::KernelLock lock(platform::KernelMutex());
  std::shared_ptr<ThreadQueue> queue;
  if (hwnd) {
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = w->queue;
  } else {
    queue = QueueOfLocked(platform::CurrentThreadRecord().id());
  }
  if (queue) {
    auto& timers = queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != timers.end()) {
      timers.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace win
