// SendMessage: a direct call of the window procedure on the window's own thread; to a window of
// another thread, the message waits in that thread's queue and the sender blocks until the
// owner's pump has handled it, while the sender goes on handling messages sent to itself (so two
// threads sending to each other do not deadlock). Answers 0 when the window is gone, or goes, or
// its thread ends before the message is handled.
#pragma once

#include <memory>

#include "platform/base/kernel_lock.h"
#include "platform/window/window_types.h"

namespace win {

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace win

namespace platform::wm {

struct ThreadQueue;

// Delivers the first message sent to the calling thread from another thread; the lock is held on
// entry and on return, and released while the procedure runs.
void DeliverOneSentLocked(KernelLock& lock, ThreadQueue& queue);

// A message that the window manager itself sends (activation, focus, position changes): a direct
// call on the window's own thread; for a window of another thread a queued notification that
// nobody waits for, handled at that thread's next pump. payload, when given, is kept with the
// queued message and is what lparam points at.
void SendNotification(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam,
                      std::shared_ptr<void> payload = nullptr);

}  // namespace platform::wm
