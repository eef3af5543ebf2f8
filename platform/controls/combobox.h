// The COMBOBOX control: a selection field over a LISTBOX of items. CBS_SIMPLE (also a style
// without type bits) keeps the list open below an EDIT field; CBS_DROPDOWN has the EDIT and a
// button that drops the list; CBS_DROPDOWNLIST draws the selected item in the field itself. The
// dropped list is a topmost popup on the desktop holding the mouse capture: a click on an item or
// Return picks the highlighted item, Escape or a click elsewhere closes it without a change. F4 and
// Alt+Down drop and close it; Up and Down step the selection while it is closed.
//
// The parent hears of user changes only (CBN_SELCHANGE when a pick, key or click in the simple
// list changes the selection; CBN_EDITCHANGE when the user edits the field's text), of double
// clicks in the simple list (CBN_DBLCLK), and of the focus entering and leaving the control with
// its parts (CBN_SETFOCUS, CBN_KILLFOCUS), through WM_COMMAND.
#pragma once

#include "platform/base/gdi_types.h"
#include "platform/window/window_types.h"

namespace win {

inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
inline constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;

inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_GETTOPINDEX = 0x015B;
inline constexpr UINT CB_SETTOPINDEX = 0x015C;
inline constexpr UINT CB_GETHORIZONTALEXTENT = 0x015D;
inline constexpr UINT CB_SETHORIZONTALEXTENT = 0x015E;
inline constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
inline constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;

inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;

inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;

}  // namespace win

namespace platform::controls {

inline constexpr const char* kComboBoxClass = "COMBOBOX";
// The class of the list a drop-down combo box drops (and of the simple kind's list).
inline constexpr const char* kComboListClass = "ComboLBox";
// The ids of a combo box's parts, as their notifications carry them.
inline constexpr int kComboEditId = 1001;
inline constexpr int kComboListId = 1000;

// Registers "COMBOBOX" and its list's class; true when they are (or already were) registered.
bool RegisterComboBoxClass();
win::LRESULT ComboBoxProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

// The parts of a combo box, for tests and drawing checks: its EDIT (null for CBS_DROPDOWNLIST) and
// its list window.
win::HWND ComboEdit(win::HWND combo);
win::HWND ComboList(win::HWND combo);

// A raised push button (sunken when pushed) with a solid arrow pointing up (0), down (1), left (2)
// or right (3), grey when disabled.
void DrawArrowButton(win::HDC dc, const win::RECT& rect, int direction, bool pushed, bool enabled);

}  // namespace platform::controls
