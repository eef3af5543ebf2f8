// Activation and keyboard focus. The desktop has one active top-level window and one focus
// window, shared by every thread, as Windows shares them between threads whose windows are
// parent and child (the saver window and the script window inside it).
//
// Activating B while A is active sends A WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE, B),
// sends WM_KILLFOCUS(0) to the focus window when it lies in A, raises B to the top of its band and
// sends it WM_NCACTIVATE(TRUE) and WM_ACTIVATE(WA_ACTIVE, A); DefWindowProc then gives B the
// focus. SetFocus activates the window's top-level window first when that is not active, then
// sends WM_KILLFOCUS(new) to the old focus window and WM_SETFOCUS(old) to the new one. Messages to
// windows of another thread are queued for that thread's pump; the caller does not wait.
#pragma once

#include "platform/window/window_types.h"

namespace win {

HWND GetActiveWindow();
// Activates a top-level window; answers the window that was active. Child windows cannot be
// active: the call then does nothing and answers null.
HWND SetActiveWindow(HWND window);
HWND GetFocus();
// Answers the window that had the focus when the call began; a null window takes the focus
// away.
HWND SetFocus(HWND window);

}  // namespace win

namespace platform::wm {

// Activation with its messages; target is a top-level window or null.
void ActivateWindow(win::HWND target, win::WORD how);
// After the active window went or was hidden: activates owner when it is still a visible window,
// else the topmost visible top-level window other than leaving, if there is one.
void ActivateSuccessor(win::HWND leaving, win::HWND owner);

}  // namespace platform::wm
