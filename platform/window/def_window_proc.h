// The default window procedure, doing what the player relies on:
//   WM_NCCREATE          answers TRUE (the window is created)
//   WM_CLOSE             DestroyWindow
//   WM_SYSCOMMAND        SC_CLOSE sends WM_CLOSE (unless the class has CS_NOCLOSE); SC_MINIMIZE,
//                        SC_MAXIMIZE and SC_RESTORE show the window so
//   WM_ACTIVATE          activation (not minimised) gives the window the focus, while it is
//                        still the active window
//   WM_NCACTIVATE        answers TRUE
//   WM_PAINT             BeginPaint and EndPaint: the invalid area becomes valid
//   WM_ERASEBKGND        answers 1 when the class has a background brush (the GDI layer paints it)
//   WM_WINDOWPOSCHANGED  sends WM_MOVE and WM_SIZE for what changed
// Everything else answers 0.
#pragma once

#include "platform/window/window_types.h"

namespace win {

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace win
