/*
 * Gives window messages their default handling: one switch passes frame, key and text work to
 * other modules and does the icon, cursor, background and move/size work here. The small helpers
 * copy what they need from the window record under the kernel lock and let go of it before a
 * message is sent or the back-end is told, so window procedures may call back in. One message
 * often leads to another: a position change becomes WM_MOVE and WM_SIZE, and mouse activation,
 * cursor and wheel requests of a child go to its parent.
 */
#include "platform/window/def_window_proc.h"

#include <cstdint>

#include "platform/gdi/drawing.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/activation.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/non_client.h"
#include "platform/window/non_client_input.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

// Both values are taken before the first send, because the WM_MOVE handler may itself move, resize
// or destroy the window; WM_SIZE then still carries the size read at the start.
void SendMoveAndSize(HWND hwnd, UINT flags) {
  LPARAM origin = 0, size = 0;
  WPARAM kind = SIZE_RESTORED;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) return;
    POINT at = ClientOriginInParentLocked(w);
    RECT client = ClientRectLocked(w);
    origin = MAKELPARAM(at.x, at.y);
    size = MAKELPARAM(client.right, client.bottom);
    if (w->style & WS_MINIMIZE) kind = SIZE_MINIMIZED;
    if (w->style & WS_MAXIMIZE) kind = SIZE_MAXIMIZED;
  }
  // The flags say what did not change: with SWP_NOSIZE alone, WM_MOVE is sent and WM_SIZE is not.
  if (!(flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, origin);
  if (!(flags & SWP_NOSIZE)) SendMessage(hwnd, WM_SIZE, kind, size);
}

// Leaves `background` untouched when the window or its class is not found, so a caller must set it
// to null beforehand.
UINT ClassStyle(HWND hwnd, HBRUSH* background) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || !w->window_class) return 0;
  if (background) *background = w->window_class->background;
  return w->window_class->style;
}

// The parent of a child window, else null.
HWND ChildParent(HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  // A window directly under the desktop counts as having no parent, which ends the climb of the
  // messages passed upwards.
  if (!w || !(w->style & WS_CHILD) || !w->parent || w->parent->IsDesktop()) return nullptr;
  return w->parent->hwnd;
}

HCURSOR ClassCursor(HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  return w && w->window_class ? w->window_class->cursor : nullptr;
}

// The cursor the frame shows at a hit code.
const CHAR* SizingCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

bool FrameActive(HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  return w && w->frame_active;
}

LRESULT SetIcon(HWND hwnd, WPARAM kind, HICON icon) {
  HICON old = nullptr;
  bool top_level = false;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) return 0;
    // Every kind but ICON_BIG means the small icon, as in GetIcon. The reference points into the
    // window record, so it may be used only while the lock is held.
    HICON& slot = kind == ICON_BIG ? w->big_icon : w->small_icon;
    old = slot;
    slot = icon;
    MarkFrameDirtyLocked(w);
    top_level = w->parent == TheState().desktop;
  }
  if (top_level) platform::NotifyTopLevelChanged(hwnd);  // the back-end's window shows the icon too
  // The replaced icon is handed back and not destroyed here, so it remains the sender's to deal
  // with.
  return reinterpret_cast<LRESULT>(old);
}

LRESULT GetIcon(HWND hwnd, WPARAM kind) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) return 0;
  return reinterpret_cast<LRESULT>(kind == ICON_BIG ? w->big_icon : w->small_icon);
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return platform::nc::OnSysCommand(hwnd, wparam, lparam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONUP: return platform::nc::OnNcMouse(hwnd, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: return platform::nc::OnSysKey(hwnd, message, wparam, lparam);
    case WM_SYSCHAR: return platform::nc::OnSysChar(hwnd, wparam);
    case WM_ACTIVATE:
      // A notification from another thread may arrive after the activation moved on; it must not
      // take the activation back.
      if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0 && GetActiveWindow() == hwnd) {
        SetFocus(hwnd);
      }
      return 0;
    case WM_NCACTIVATE: {
      bool visible = false;
      {
        KernelLock lock(KernelMutex());
        WindowRecord* w = FindWindowLocked(hwnd);
        if (!w) return TRUE;
        // Recorded for hidden windows too, because a later WM_NCPAINT reads it to paint the frame
        // in the right state.
        w->frame_active = wparam != FALSE;
        visible = IsVisibleLocked(w);
      }
      if (visible) platform::nc::PaintFrame(hwnd, wparam != FALSE);
      return TRUE;
    }
    case WM_NCCALCSIZE: return platform::nc::CalcSize(hwnd, wparam, lparam);
    case WM_NCPAINT: platform::nc::PaintFrame(hwnd, FrameActive(hwnd)); return 0;
    case WM_NCHITTEST:
      // The two words are signed screen coordinates: 0xFFF6 must become -10, where an unsigned
      // read would give 65526.
      return platform::nc::HitTest(hwnd, {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
    case WM_MOUSEACTIVATE: {
      // The parent has the first say.
      HWND parent = ChildParent(hwnd);
      if (parent) {
        // Any non-zero answer is final; 0 leaves the decision to this window, which then accepts
        // the activation.
        if (LRESULT answer = SendMessage(parent, WM_MOUSEACTIVATE, wparam, lparam)) return answer;
      }
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      HWND parent = ChildParent(hwnd);
      if (parent && SendMessage(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
      const auto hit = static_cast<short>(LOWORD(lparam));
      if (hit == HTCLIENT) {
        HCURSOR cursor = ClassCursor(hwnd);
        if (cursor) SetCursor(cursor);
        // A class without a cursor leaves the shown one as it is and answers FALSE, so the sender
        // knows nothing was set.
        return cursor ? TRUE : FALSE;
      }
      SetCursor(LoadCursor(nullptr, SizingCursor(hit)));
      return FALSE;
    }
    case WM_MOUSEWHEEL: {
      HWND parent = ChildParent(hwnd);
      // The wheel climbs parent by parent while the windows leave it to this default, and ends
      // with 0 at the top-level window.
      return parent ? SendMessage(parent, WM_MOUSEWHEEL, wparam, lparam) : 0;
    }
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return platform::wm::DefaultTextMessage(hwnd, message, wparam, lparam);
    case WM_SETICON: return SetIcon(hwnd, wparam, reinterpret_cast<HICON>(lparam));
    case WM_GETICON: return GetIcon(hwnd, wparam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair is still needed: an area left invalid would keep asking for
      // WM_PAINT.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH background = nullptr;
      ClassStyle(hwnd, &background);
      // Answering 0 tells the sender that the background has not been erased.
      if (!background) return 0;
      // A class brush may be a system colour index plus one.
      const auto value = reinterpret_cast<std::uintptr_t>(background);
      // The plus one lets colour index 0 be told from a null brush: value 1 gives index 0 and
      // value 6 gives index 5. Larger values are taken as real brush handles.
      if (value >= 1 && value <= COLOR_MENUBAR + 1) background = GetSysColorBrush(static_cast<int>(value - 1));
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, background);
      return 1;
    }
    case WM_WINDOWPOSCHANGED:
      if (lparam) SendMoveAndSize(hwnd, reinterpret_cast<const WINDOWPOS*>(lparam)->flags);
      return 0;
    default: return 0;
  }
}

}  // namespace win
