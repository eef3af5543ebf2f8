// Input addressed to the desktop rather than to a window, as a user (or a replayed input file, or
// a display back-end) makes it. A desktop point belongs to the topmost visible top-level window
// whose rectangle holds it, then to its deepest visible child there; a disabled child leaves the
// point to its parent. Mouse buttons act at the cursor; the wheel goes to the focus window; keys go
// to the focus window, or with no focus to the active window as WM_SYSKEYDOWN and WM_SYSKEYUP;
// text is posted as one WM_CHAR per byte to the focus window. Each answers false when no window
// takes the event (the cursor moves all the same).
#pragma once

#include <string>

#include "platform/window/input_injection.h"
#include "platform/window/window_types.h"

namespace platform {

win::HWND WindowFromDesktopPoint(int x, int y);
win::POINT DesktopCursor();

bool InjectDesktopMouseMove(int x, int y);
bool InjectDesktopMouseButton(MouseButton button, bool down);
bool InjectDesktopMouseWheel(int delta);
bool InjectDesktopKey(win::BYTE virtual_key, bool down);
// A key press that types the given text (see InjectKeyWithText).
bool InjectDesktopKeyWithText(win::BYTE virtual_key, const std::string& text);
bool InjectDesktopText(const std::string& bytes);

}  // namespace platform
