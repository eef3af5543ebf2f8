// The BUTTON window class: push buttons (also the default one), check boxes and radio buttons
// (each plain or automatic), group boxes and owner-drawn buttons, drawn in the classic look.
//
// A press of the left button takes the focus and the capture and shows the button pushed while
// the cursor is over it; the release over it clicks. Space down and up on the focused button
// clicks too. A click toggles an automatic check box, checks an automatic radio button and clears
// the others of its WS_GROUP group, and then sends BN_CLICKED to the parent. A double click sends
// BN_DOUBLECLICKED instead of a second click for radio buttons, owner-drawn buttons and buttons
// with BS_NOTIFY; with BS_NOTIFY the focus changes send BN_SETFOCUS and BN_KILLFOCUS. BM_SETCHECK
// notifies nobody. Push buttons ask their parent for colours with WM_CTLCOLORBTN, the others with
// WM_CTLCOLORSTATIC; an owner-drawn button asks it to draw with WM_DRAWITEM. A group box lets the
// mouse through to what lies below it.
#pragma once

#include "platform/controls/button_messages.h"

namespace platform::controls {

win::LRESULT ButtonProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

}  // namespace platform::controls
