// Internal to platform/window: taking messages out of a thread's queue in the order described in
// message_queue.h. Kernel lock held throughout (released only while sent messages are handled).
#pragma once

#include <cstdint>

#include "platform/base/kernel_lock.h"
#include "platform/window/window_types.h"

namespace platform::wm {

struct ThreadQueue;

inline const win::HWND kThreadMessagesOnly = reinterpret_cast<win::HWND>(std::intptr_t{-1});

struct MessageFilter {
  win::HWND hwnd;  // null: all; kThreadMessagesOnly: messages without a window
  win::UINT first;
  win::UINT last;  // 0, 0: every message
};
inline constexpr MessageFilter kNoFilter{nullptr, 0, 0};

// Handles every pending sent message, then finds the next message; removes it when remove is
// set (WM_PAINT is never removed: it ends when the window is validated).
bool RetrieveLocked(KernelLock& lock, ThreadQueue& queue, const MessageFilter& filter, bool remove,
                    win::MSG* msg);

// The QS_ bits of what the queue holds now for the filter.
win::DWORD QueueStatusLocked(const ThreadQueue& queue, const MessageFilter& filter);

// When the next timer that the filter takes falls due; kNoDeadline without one.
std::uint64_t NextTimerDueLocked(const ThreadQueue& queue, const MessageFilter& filter);

}  // namespace platform::wm
