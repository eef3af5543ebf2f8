// The non-client area that DefWindowProc draws and hit-tests: the frame (thin border, dialog frame,
// sizing frame), the client and static edges, the caption with its small icon, text and buttons,
// the menu bar's rows and the frame scroll bars' room, laid out from one table of sizes at 96 DPI
// (system_metrics.h). From the outside in: frame, caption, menu bar, edges, scroll bars, client.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// lParam of WM_NCCALCSIZE with wParam TRUE: rgrc[0] the new window rectangle in the parent's client
// area, answered with the new client rectangle there.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

}  // namespace win

namespace platform::nc {

// Caption button cells are square (the caption bar's height); the face inside keeps one pixel at
// the sides and two above and below (16 x 14 in an 18-pixel bar).
struct Layout {
  enum class Frame { kNone, kThin, kDialog, kSizing } frame = Frame::kNone;
  int frame_width = 0;
  win::RECT window{};    // 0, 0, width, height
  win::RECT caption{};   // the caption bar and the line below it; empty without a caption
  bool small_caption = false;
  bool has_icon = false;
  win::RECT icon_cell{};
  // Caption buttons; a box that is present but not in the style is greyed.
  bool has_close = false, has_min = false, has_max = false;
  bool min_enabled = false, max_enabled = false;
  win::RECT close_cell{}, max_cell{}, min_cell{};
  win::RECT text{};
  win::RECT menu{};      // the menu bar's rows; empty without a menu bar
  win::RECT edges{};     // inside the frame, caption and menu bar: where the edges start
  int client_edge = 0;   // 2 with WS_EX_CLIENTEDGE
  int static_edge = 0;   // 1 with WS_EX_STATICEDGE
  win::RECT vscroll{}, hscroll{}, size_box{};
  win::RECT client{};
};

// The layout of a window width x height with these styles; menu_height is the menu bar's height
// (0 without one).
Layout LayoutFor(win::DWORD style, win::DWORD ex_style, int width, int height, int menu_height);

// Face of a caption button cell.
win::RECT ButtonFace(const win::RECT& cell);

// The small icon a caption shows: WM_SETICON ICON_SMALL, else the class's small icon, else the
// window's or class's big icon.
win::HICON CaptionIcon(win::HWND window);

// DefWindowProc's handling. No lock held.
win::LRESULT CalcSize(win::HWND window, win::WPARAM calc_valid_rects, win::LPARAM param);
void PaintFrame(win::HWND window, bool active);
win::LRESULT HitTest(win::HWND window, win::POINT screen);

// Sends WM_NCCALCSIZE for the window's current rectangle (on its own thread; a window of another
// thread keeps the style's frame) and keeps the answer as the client area. Answers whether the
// client area changed. No lock held.
bool RecalcClientArea(win::HWND window, bool new_window);

}  // namespace platform::nc
