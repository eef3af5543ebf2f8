// Menus: menu bars and popup menus as HMENU objects, their items, the window's menu bar and system
// menu, and TrackPopupMenu.
//
// A menu holds items in order: strings (a '&' marks the next character as the mnemonic, "&&" is
// one '&', a tab starts the accelerator text that is drawn right-aligned), separators and popup
// items that open a submenu (the submenu's handle given in place of the id). Items are named by
// position (MF_BYPOSITION, 0-based) or by command id (MF_BYCOMMAND): the search goes through the
// items in order and, at a popup item, through its submenu before the next item, so the first
// item carrying the id in that order is the one meant. InsertMenuA by command looks only at the
// menu's own items and appends when none carries the id.
//
// Handles are typed and generation-checked: a destroyed or made-up handle fails with
// ERROR_INVALID_MENU_HANDLE and never reaches another menu. DestroyMenu and DeleteMenu destroy
// the submenus they hold; RemoveMenu leaves them. A window's menu bar is destroyed with the
// window; SetMenu(window, null) takes it off without destroying it.
//
// GetSystemMenu(window, FALSE) answers the window's own copy of the system menu (Restore, Move,
// Size, Minimize, Maximize, a separator, Close, with the SC_ ids), made on first use; the items
// other than Close are enabled by the window's state and style when it is made and each time the
// menu opens.
// GetSystemMenu(window, TRUE) drops the copy and answers null.
//
// TrackPopupMenu runs a modal loop on the calling thread until an item is picked or the menu is
// dismissed; the pick is posted to the owner as WM_COMMAND(id, 0) once the popups are gone, or
// answered with TPM_RETURNCMD. While the loop has nothing to do it sends the owner
// WM_ENTERIDLE(MSGF_MENU, the topmost popup window).
#pragma once

#include "platform/base/geometry.h"
#include "platform/base/win_types.h"
#include "platform/window/window_types.h"

namespace win {

inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr WPARAM MSGF_MENU = 2;

inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL IsMenu(HMENU menu);
// Destroys the menu and the submenus it holds.
BOOL DestroyMenu(HMENU menu);

// flags: MF_STRING, MF_SEPARATOR or MF_POPUP, with MF_GRAYED, MF_DISABLED, MF_CHECKED,
// MF_MENUBARBREAK, MF_MENUBREAK (kept, not drawn); MF_BITMAP and MF_OWNERDRAW are refused with
// ERROR_INVALID_PARAMETER, as is a submenu that is a menu above (or the same as) this one.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id_or_submenu, const CHAR* text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_submenu, const CHAR* text);
// Replaces the item; a submenu it held that is not the new one is destroyed.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_submenu, const CHAR* text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// Each answers the item's previous MF_CHECKED or MF_GRAYED | MF_DISABLED bits, or -1 (as DWORD)
// when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` with a radio mark and unchecks the others of first .. last (both by position or
// both by command id, in this menu's own items).
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The item's MF_ bits (a popup item: the submenu's item count in bits 8 to 15 with MF_POPUP);
// -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the text (at most max - 1 bytes and a 0) and answers the bytes copied; a null buffer
// answers the length. 0 when there is no such item.
int GetMenuStringA(HMENU menu, UINT item, CHAR* buffer, int max, UINT flags);
// -1 for a popup item or a position without an item; 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);

HMENU GetMenu(HWND window);
// A change lays the frame out again (SetWindowPos with SWP_FRAMECHANGED); null takes the bar off.
BOOL SetMenu(HWND window, HMENU menu);
BOOL DrawMenuBar(HWND window);
HMENU GetSystemMenu(HWND window, BOOL revert);

// Answers 0 for an empty or bad menu or an owner that is not a window; with TPM_RETURNCMD the id
// picked (0 when none was), else TRUE.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

}  // namespace win
