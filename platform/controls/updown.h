// The up-down control ("msctls_updown32"): two arrow buttons that step a position in a range,
// optionally shown in a buddy window as text (UDS_SETBUDDYINT: decimal with "," thousands
// separators unless UDS_NOTHOUSANDS, or in base 16 "0x" and four hex digits). A press or held
// arrow asks the parent first (WM_NOTIFY UDN_DELTAPOS; a non-zero answer refuses the step), then
// moves the position (clamped, or round the range with UDS_WRAP) and sends WM_VSCROLL or, with
// UDS_HORZ, WM_HSCROLL with SB_THUMBPOSITION and the new position; the release sends SB_ENDSCROLL.
// Held, the step grows with the time held as the acceleration table says (default 1 from the
// press, 5 after 2 s, 20 after 5 s; 1 with an empty table). UDS_ALIGNRIGHT and UDS_ALIGNLEFT
// narrow the buddy by the control's width and put the control beside it; UDS_ARROWKEYS steps
// with Up and Down in the buddy.
#pragma once

#include <string>
#include <string_view>

// NMHDR, the header every WM_NOTIFY carries, is declared with the rich edit's notifications.
#include "platform/controls/richedit_messages.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_types.h"

namespace win {

inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

inline constexpr UINT UDM_SETRANGE = WM_USER + 101;
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETACCEL = WM_USER + 107;
inline constexpr UINT UDM_GETACCEL = WM_USER + 108;
inline constexpr UINT UDM_SETBASE = WM_USER + 109;
inline constexpr UINT UDM_GETBASE = WM_USER + 110;

inline constexpr int UD_MAXVAL = 0x7FFF;
inline constexpr int UD_MINVAL = -UD_MAXVAL;

inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

struct UDACCEL {
  UINT nSec;
  UINT nInc;
};

struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};

HWND CreateUpDownControl(DWORD style, int x, int y, int width, int height, HWND parent, int id, HINSTANCE instance,
                         HWND buddy, int upper, int lower, int position);

}  // namespace win

namespace platform::controls {

inline constexpr const char* kUpDownClass = "msctls_updown32";
// The repeat timer of a held arrow: the first repeat, then every so often.
inline constexpr win::UINT kUpDownFirstRepeatMs = 200;
inline constexpr win::UINT kUpDownRepeatMs = 50;

bool RegisterUpDownClass();
win::LRESULT UpDownProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

// Reads a buddy's text as a number: blanks around it, in base 10 an optional sign and digits with
// "," separators between them, in base 16 an optional "0x" and hex digits. False for anything
// else, or a value that a signed 32-bit number cannot hold.
bool ReadBuddyNumber(std::string_view text, int base, int* value);
// The text a buddy shows for a position.
std::string BuddyText(int position, int base, bool thousands);

}  // namespace platform::controls
