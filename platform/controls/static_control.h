// The STATIC window class: labels (left, centred, right, wrapped by words except SS_SIMPLE and
// SS_LEFTNOWORDWRAP; '&' underlines the next letter unless SS_NOPREFIX), black, grey and white
// frames and rectangles, and etched frames and lines, with an optional sunken edge. Labels ask the
// parent for colours with WM_CTLCOLORSTATIC. With SS_NOTIFY a press sends STN_CLICKED and a double
// click STN_DBLCLK to the parent; without it the mouse passes through to what lies below.
#pragma once

#include "platform/controls/button_messages.h"

namespace platform::controls {

win::LRESULT StaticProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace platform::controls
