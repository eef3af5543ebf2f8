#include "platform/window/menu_bar.h"

namespace win {

int MenuBarHeight(HWND, int) { return 0; }
void PaintMenuBar(HWND, HDC, const RECT&) {}
void TrackMenuBarFromMouse(HWND, POINT) {}
void TrackMenuBarFromKeyboard(HWND, char) {}
void TrackSystemMenu(HWND, POINT, bool) {}
bool IsSystemCloseGrayed(HWND) { return false; }
void ReleaseWindowMenus(HWND) {}

}  // namespace win
