// The LISTBOX control: a column of text items with single, multiple (LBS_MULTIPLESEL, a click
// toggles) or extended (LBS_EXTENDEDSEL: Ctrl and Shift with the mouse and keys) selection, or
// none (LBS_NOSELECTION); sorted insertion (LBS_SORT: letter case ignored with Windows-1252
// folding, equal items in insertion order); tab stops (LBS_USETABSTOPS) and the frame scroll bars.
// It tells its parent about user changes only (LBN_SELCHANGE) through WM_COMMAND, and asks it for
// its colours with WM_CTLCOLORLISTBOX.
#pragma once

#include <string_view>

#include "platform/window/window_types.h"

namespace win {

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
inline constexpr DWORD LBS_NOSELECTION = 0x4000;

inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_SETTABSTOPS = 0x0192;
inline constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
inline constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SELITEMRANGE = 0x019B;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;

inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;


}  // namespace win

namespace platform::controls {

inline constexpr const char* kListBoxClass = "LISTBOX";
// The horizontal dialog base unit of the system font: a tab stop of n dialog units lies n * 8 / 4
// pixels from the item's left edge.
inline constexpr int kListBaseUnitX = 8;
// Tab stops when none are set: every 32 dialog units.
inline constexpr int kDefaultTabStop = 32;

// Registers "LISTBOX"; true when it is (or already was) registered.
bool RegisterListBoxClass();
win::LRESULT ListBoxProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

// Windows-1252 letter-case folding: the lower-case form of a byte (A-Z, the accented capitals
// 0xC0-0xDE but 0xD7, and 0x8A, 0x8C, 0x8E, 0x9F).
unsigned char FoldCase1252(unsigned char c);
// Compares with letter case folded: < 0, 0, > 0.
int CompareFolded(std::string_view a, std::string_view b);

}  // namespace platform::controls
