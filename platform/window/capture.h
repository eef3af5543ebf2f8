// The mouse capture: while a window holds it, every mouse message goes to it in its client
// coordinates, without hit testing. Taking the capture from another window, or releasing it, sends
// that window WM_CAPTURECHANGED with the new holder (or null) in lParam.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// Answers the window that held the capture before.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
// The window holding the capture when it belongs to the calling thread, else null.
HWND GetCapture();

}  // namespace win
