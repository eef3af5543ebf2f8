// The headless desktop's display modes behind EnumDisplaySettingsA and ChangeDisplaySettingsA:
// mode 0 is the starting mode, then 640x480, 800x600, 1024x768 and 1280x1024, each at 8, 16, 24 and
// 32 bits. A switch to one of them (flags 0) changes the desktop's size and depth and then sends
// WM_DISPLAYCHANGE(bits, MAKELPARAM(width, height)) to every top-level window; a null mode goes
// back to the starting one; any other mode is DISP_CHANGE_BADMODE. Installed with the window
// manager's state.
//
// A display back-end names the screen it shows the desktop on (SetDisplayLayout): SM_CXSCREEN and
// SM_CYSCREEN then answer its primary display's size (never more than the desktop) while the
// virtual-screen metrics keep the whole desktop, and EnumDisplaySettingsA numbers the given modes
// after mode 0 in place of the headless list. A mode switch makes the desktop one logical screen
// of the mode's size. ResetDesktop keeps the layout; an empty layout goes back to the headless one.
#pragma once

#include <vector>

#include "platform/gdi/display_modes.h"

namespace platform::wm {

void InstallHeadlessDisplayModes();

struct DisplayLayout {
  int primary_width = 0;  // 0: the desktop's size
  int primary_height = 0;
  std::vector<gdi::DisplayMode> modes;  // empty: the headless list
};
void SetDisplayLayout(DisplayLayout layout);

// SM_CXSCREEN and SM_CYSCREEN.
int PrimaryScreenWidth();
int PrimaryScreenHeight();

}  // namespace platform::wm
