// The cursor's place and its display count. The cursor moves with the mouse (desktop_input.h);
// SetCursorPos moves it as the mouse would, kept on the desktop; ShowCursor counts from 0, the
// cursor showing while the count is 0 or more.
#pragma once

#include "platform/window/window_types.h"

namespace win {

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Adds one (show) or takes one away and answers the new count.
int ShowCursor(BOOL show);

}  // namespace win

namespace platform {
// Whether the cursor shows (the display count is 0 or more).
bool CursorShown();
}  // namespace platform
