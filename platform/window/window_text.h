// The window text and enabling: SetWindowTextA and GetWindowTextA travel as WM_SETTEXT and
// WM_GETTEXT through the window procedure (DefWindowProc keeps the text in the window record and
// redraws a caption that shows it); EnableWindow sets WS_DISABLED and sends WM_ENABLE when the state
// changes, and a window disabled while it holds the focus loses it.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/window/window_types.h"

namespace win {

BOOL SetWindowTextA(HWND window, const CHAR* text);
// Copies at most max_count - 1 characters and a NUL; answers the characters copied.
int GetWindowTextA(HWND window, CHAR* buffer, int max_count);
int GetWindowTextLengthA(HWND window);
// Answers whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

}  // namespace win

namespace platform::wm {

// The whole window text through WM_GETTEXTLENGTH and WM_GETTEXT; empty for no window.
std::string WindowText(win::HWND window);

// DefWindowProc's part: WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH on the record's text.
win::LRESULT DefaultTextMessage(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace platform::wm
