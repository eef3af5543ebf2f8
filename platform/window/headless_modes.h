// The headless desktop's display modes behind EnumDisplaySettingsA and ChangeDisplaySettingsA:
// mode 0 is the starting mode, then 640x480, 800x600, 1024x768 and 1280x1024, each at 8, 16, 24 and
// 32 bits. A switch to one of them (flags 0) changes the desktop's size and depth and then sends
// WM_DISPLAYCHANGE(bits, MAKELPARAM(width, height)) to every top-level window; a null mode goes
// back to the starting one; any other mode is DISP_CHANGE_BADMODE. Installed with the window
// manager's state.
#pragma once

namespace platform::wm {

void InstallHeadlessDisplayModes();

}  // namespace platform::wm
