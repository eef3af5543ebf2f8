// Thread timers: WM_TIMER messages that the owner thread's pump generates when a timer is due
// on the layer's clock (see platform/base/clock.h). A timer that fell behind delivers one
// message, then waits a full period again.
#pragma once

#include "platform/window/window_types.h"

namespace win {

inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// With a window (of the calling thread): sets or replaces its timer id and answers non-zero. With
// no window: replaces the thread's timer id when there is one, else makes a new timer with a new
// id, and answers the id. The period is held between USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM.
// With a procedure, DispatchMessage calls the procedure instead of the window's.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

}  // namespace win
