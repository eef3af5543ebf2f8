// The multimedia timers: periodic and one-shot events on one timer thread that waits on the
// layer's clock like every other thread, and the counted resolution requests.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

namespace win {

using DWORD_PTR = std::uintptr_t;
using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;
inline constexpr UINT TIME_ONESHOT = 0x0;
inline constexpr UINT TIME_PERIODIC = 0x1;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0;

// A new event whose callback runs on the timer thread every delay ms (once for TIME_ONESHOT);
// 0 when it cannot be made (delay 0, no callback, other callback kinds).
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Removes the event; returns only once no callback of it is running (unless called from that
// callback itself). TIMERR_NOCANDO for an unknown id.
MMRESULT timeKillEvent(UINT id);
// Resolution requests, counted per period; End without a matching Begin answers TIMERR_NOCANDO.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

namespace audio {
// Outstanding resolution requests and live events (tests).
int OutstandingTimerPeriods();
int LiveTimerEvents();
}  // namespace audio

}  // namespace win
