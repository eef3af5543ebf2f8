// Scroll bars: the two frame bars of a window with WS_HSCROLL or WS_VSCROLL (drawn in its
// non-client area) and the SCROLLBAR control (SB_CTL, its own client area), over one model of
// range, page and position kept with the window.
//
// The position is kept in [min, max - max(page - 1, 0)] whenever the range, the page or the
// position changes. A bar never moves itself: a press on an arrow sends SB_LINEUP/SB_LINEDOWN, on
// the shaft SB_PAGEUP/SB_PAGEDOWN (repeated 200 ms after the press while held over the same part,
// then every 50 ms), a drag of the thumb SB_THUMBTRACK with the 16-bit position and SB_THUMBPOSITION
// at the release, and SB_ENDSCROLL closes every action. A frame bar sends WM_HSCROLL/WM_VSCROLL to
// its window with lParam 0; a control sends them to its parent with its own handle in lParam.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// Styles of the SCROLLBAR control.
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;

inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
inline constexpr UINT ESB_DISABLE_LTUP = 0x0001;
inline constexpr UINT ESB_DISABLE_LEFT = 0x0001;
inline constexpr UINT ESB_DISABLE_UP = 0x0001;
inline constexpr UINT ESB_DISABLE_RTDN = 0x0002;
inline constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
inline constexpr UINT ESB_DISABLE_DOWN = 0x0002;
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// Each answers 0 (FALSE) for a window that does not exist or a bar kind it does not have.
// SetScrollInfo answers the position after the change.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
// nTrackPos is the dragged thumb's position during a drag, else the position.
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// Answers the previous position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
// A frame bar comes and goes with its style bit (the client area follows); a control is shown or
// hidden as a window.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// arrows: ESB_ bits of the arrows to disable; answers FALSE when nothing changed.
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);

}  // namespace win

namespace platform::scroll {

// The repeat timer's id on the window that tracks a press (the control itself, or the framed window).
inline constexpr win::UINT_PTR kRepeatTimer = 0xFFF0;
inline constexpr win::UINT kFirstRepeatMs = 200;
inline constexpr win::UINT kRepeatMs = 50;
// The shortest thumb a proportional bar draws.
inline constexpr int kMinThumb = 8;

// Parts of a bar, from its top (left) end.
enum class Part { kNone, kLineUp, kPageUp, kThumb, kPageDown, kLineDown };

// Where the parts of a bar lie along its length (offsets from the bar's top or left end).
struct Geometry {
  bool vertical = false;
  int length = 0, thickness = 0;
  int arrow = 0;                    // length of each arrow button
  int thumb_start = 0, thumb = 0;   // thumb == 0: no thumb drawn
  bool enabled = true;
  win::UINT disabled_arrows = 0;    // ESB_ bits
};

// The state of a bar as drawing and hit testing need it; false when the window has no such bar.
struct Snapshot {
  int min = 0, max = 0;
  win::UINT page = 0;
  int pos = 0, track_pos = 0;
  bool tracking_thumb = false;
  Part pressed = Part::kNone;  // the part held down, while the cursor is over it
  win::UINT disabled_arrows = 0;
  bool disabled = false;
};
bool Take(win::HWND window, int bar, Snapshot* out);

Geometry Lay(const Snapshot& s, bool vertical, int length, int thickness, bool window_enabled);
Part HitPart(const Geometry& g, int along);

// Draws a bar in rect of dc (the rect's space is the dc's). shaft: the shaft's brush, or null for
// COLOR_SCROLLBAR.
void Paint(win::HDC dc, const win::RECT& rect, bool vertical, const Snapshot& s, bool window_enabled,
           win::HBRUSH shaft);

// The press, drag and release of a bar, for the window that owns the bar's state (the control, or
// the framed window). Points are on the screen. Every step may end with the window gone.
void BeginTrack(win::HWND window, int bar, win::POINT screen);
void TrackMove(win::HWND window, int bar, win::POINT screen);
void TrackTimer(win::HWND window, int bar);
void EndTrack(win::HWND window, int bar);
bool IsTracking(win::HWND window, int bar);

// DefWindowProc's side of a press on a frame bar: tracks it until the button is let go.
void TrackFrameBar(win::HWND window, int bar, win::POINT screen);
// Draws a frame bar into the window DC of the non-client painting (rect in window coordinates).
void PaintFrameBar(win::HWND window, win::HDC dc, const win::RECT& rect, int bar);

}  // namespace platform::scroll
