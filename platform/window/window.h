// Windows and their tree: creation and destruction with their message order, parent, owner and
// Z order, and the stored words (styles, procedure, user data).
//
// Creation sends, in order, WM_NCCREATE (FALSE fails the creation), WM_CREATE (-1 destroys the
// window again and fails), WM_SIZE and WM_MOVE; a window created with WS_VISIBLE is then shown as
// ShowWindow shows it. WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE are not in the style while these
// messages run. Top-level windows get WS_CLIPSIBLINGS, and WS_CAPTION unless they are WS_POPUP.
// New top-level windows go to the top of the Z order, new child windows to the bottom of their
// siblings. A top-level window given a parent is owned by the parent's top-level window.
//
// DestroyWindow (only on the window's own thread) first destroys the windows the window owns,
// then, when the window is active, sends it WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE, 0)
// and WM_KILLFOCUS(0) to the focus window when the focus is in the window or its children; then
// WM_DESTROY to the window before its children, and WM_NCDESTROY to the children before the
// window. Then the window is gone: its properties, timers, queued messages and pending sends
// with it. When it was active, the owner (or else the topmost visible top-level window) is
// activated. Child windows of other threads, and all windows of a thread that ends, go without
// messages.
#pragma once

#include "platform/window/window_types.h"

namespace win {

HWND CreateWindowEx(DWORD ex_style, const CHAR* class_name, const CHAR* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param);
inline HWND CreateWindow(const CHAR* class_name, const CHAR* window_name, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                         void* param) {
  return CreateWindowEx(0, class_name, window_name, style, x, y, width, height, parent, menu,
                        instance, param);
}

BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// The parent of a child window, the owner of a WS_POPUP window, else null.
HWND GetParent(HWND window);
// GW_CHILD, GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV (Z order), GW_OWNER.
HWND GetWindow(HWND window, UINT relation);
HWND GetDesktopWindow();
DWORD GetWindowThreadProcessId(HWND window, DWORD* process_id);

// GWL_STYLE, GWL_EXSTYLE, GWL_ID and GWL_USERDATA (truncated to 32 bits); the pointer-sized
// entries fail with ERROR_INVALID_INDEX here and are read through GetWindowLongPtr.
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);
// Every GWL/GWLP index; Set answers the previous value. A new GWLP_WNDPROC subclasses the window:
// the old procedure is reached with CallWindowProc.
LONG_PTR GetWindowLongPtr(HWND window, int index);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace win
