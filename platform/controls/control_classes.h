// The built-in control window classes, and the few things every control does the same way.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

namespace platform::controls {

// Registers the control classes ("BUTTON", "STATIC", ...) that are not registered yet; answers
// whether all of them are. Safe to call again, also after the desktop forgot its classes.
bool RegisterControlClasses();

// WM_COMMAND(id, code) sent to the control's parent, the control's handle in lParam.
void NotifyParent(win::HWND control, win::WORD code);

// The brush a control paints its background with: the parent's answer to the WM_CTLCOLOR message
// (which may also set the context's colours), else the button face with the text colour given.
win::HBRUSH ControlBrush(win::HWND control, win::HDC dc, win::UINT message, int default_text_colour);

}  // namespace platform::controls
