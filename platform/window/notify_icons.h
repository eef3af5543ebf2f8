// The notification area: Shell_NotifyIconA keeps a registry of icons, each with its window, id,
// callback message, icon and tip. A press, release, double click or move over an icon posts the
// callback message (wParam the id, lParam the mouse message) to its window. The headless desktop
// draws the area itself over the windows: slot k (0 for the first icon added, later ones to its
// left; deleting an icon closes the gap) is the 20 x 20 square at (W - 20 (k + 1), H - 20) on a
// W x H desktop, and desktop input over a slot goes to its icon.
#pragma once

#include <string>
#include <vector>

#include "platform/window/window_types.h"

namespace win {

inline constexpr DWORD NIM_ADD = 0x00000000;
inline constexpr DWORD NIM_MODIFY = 0x00000001;
inline constexpr DWORD NIM_DELETE = 0x00000002;

inline constexpr UINT NIF_MESSAGE = 0x00000001;
inline constexpr UINT NIF_ICON = 0x00000002;
inline constexpr UINT NIF_TIP = 0x00000004;

// The 88-byte record of the 32-bit interface, in its field order (wider here where handles are).
struct NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  CHAR szTip[64];
};

// NIM_ADD fails for a window and id already added, NIM_MODIFY and NIM_DELETE for one that is not.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

}  // namespace win

namespace platform::tray {

inline constexpr int kSlot = 20;

struct Icon {
  win::HWND window = nullptr;
  win::UINT id = 0;
  win::UINT callback = 0;  // 0 without NIF_MESSAGE
  win::HICON icon = nullptr;
  std::string tip;
};

// The icons in slot order.
std::vector<Icon> Icons();
win::RECT SlotRect(int slot, int desktop_width, int desktop_height);
// Desktop input at x, y over a slot: posts the callback of its icon and answers true; false when
// the point is over no icon. message is WM_MOUSEMOVE or a button message.
bool DeliverDesktopMouse(int x, int y, int desktop_width, int desktop_height, win::UINT message);
// The in-process driver: posts the callback for the icon of window and id.
bool SendIconMouse(win::HWND window, win::UINT id, win::UINT message);
// Draws the area into a desktop frame.
void PaintArea(win::HDC dc, int desktop_width, int desktop_height);
// Forgets every icon (a fresh desktop).
void Reset();

}  // namespace platform::tray
