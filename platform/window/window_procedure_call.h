// The one place where the window manager calls window procedures: it tells a procedure whether
// its message was sent or posted, and keeps the message log that the test driver offers. No lock
// is held here, so a procedure may call anything and may throw; the exception unwinds to the
// caller of SendMessage, DispatchMessage or the pump that delivered the message.
#pragma once

#include <vector>

#include "platform/window/window_types.h"

namespace platform {

enum class MessageDelivery { kSent, kPosted };

struct LoggedMessage {
  win::HWND hwnd;
  win::UINT message;
  win::WPARAM wparam;
  win::LPARAM lparam;
  MessageDelivery delivery;
};

namespace wm {

win::LRESULT CallWindowProcedure(win::WNDPROC proc, win::HWND hwnd, win::UINT message,
                                 win::WPARAM wparam, win::LPARAM lparam, MessageDelivery delivery);

// How the message that the calling thread's innermost window procedure handles arrived;
// kSent when no procedure runs.
MessageDelivery CurrentDelivery();

// The log of every delivery to a window procedure, in call order, while logging is on.
void SetMessageLogging(bool on);
std::vector<LoggedMessage> TakeLoggedMessages();

}  // namespace wm
}  // namespace platform
