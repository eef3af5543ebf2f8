/*
 * Turns non-client mouse and system key messages into WM_SYSCOMMAND and carries those commands
 * out. The commands go through the window's own procedure, which can intercept them before
 * OnSysCommand acts. Button tracking, moving and sizing are modal: they take the mouse capture and
 * pump the thread's queue until a release, a key or the loss of capture ends them. Window data is
 * read under the kernel lock, and messages go out once it is released. A dispatched message can
 * destroy the window, so the loops test for it again.
 */
#include "platform/window/non_client_input.h"

#include <algorithm>

#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/input_injection.h"
#include "platform/window/dispatch.h"
#include "platform/window/menu_bar.h"
#include "platform/window/message_queue.h"
#include "platform/window/non_client.h"
#include "platform/window/scroll_bars.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform::nc {
namespace {

using namespace win;
using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

constexpr BYTE kF4 = 0x73;
constexpr BYTE kF10 = 0x79;

// The casts through short keep the sign, so a point left of or above the primary screen survives:
// a low word of 0xFFF6 gives x = -10, not 65526.
POINT PointOf(LPARAM lparam) { return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))}; }

struct Facts {
  bool found = false;
  DWORD style = 0, ex_style = 0;
  UINT class_style = 0;
  bool child = false;
  HWND parent = nullptr;
};

// Copies what the handlers need so that they can send messages without holding the lock. The copy
// can go stale once a message is sent. A vanished window gives found = false, and a desktop parent
// is given as null.
Facts Look(HWND hwnd) {
  Facts f;
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) return f;
  f.found = true;
  f.style = w->style;
  f.ex_style = w->ex_style;
  f.class_style = w->window_class ? w->window_class->style : 0;
  f.child = (w->style & WS_CHILD) != 0;
  f.parent = w->parent && !w->parent->IsDesktop() ? w->parent->hwnd : nullptr;
  return f;
}

// The changed test spares a repaint for each mouse move that stays on the same side of the button.
// WM_NCPAINT goes out after the inner scope has released the lock, since it runs the window's
// procedure; wParam 1 asks for the whole frame.
void SetPushed(HWND hwnd, LRESULT hit) {
  bool changed = false;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) return;
    changed = w->pushed_button != hit;
    w->pushed_button = hit;
  }
  if (changed) SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

bool CloseAllowed(HWND hwnd, const Facts& f) { return !(f.class_style & CS_NOCLOSE) && !IsSystemCloseGrayed(hwnd); }

// Zero means the button may not act, and the caller then starts no tracking. A window that already
// has WS_MAXIMIZE gets SC_RESTORE from the maximize button.
WPARAM ButtonCommand(HWND hwnd, LRESULT hit) {
  const Facts f = Look(hwnd);
  switch (hit) {
    case HTCLOSE: return CloseAllowed(hwnd, f) ? SC_CLOSE : 0;
    case HTMINBUTTON: return (f.style & WS_MINIMIZEBOX) ? SC_MINIMIZE : 0;
    case HTMAXBUTTON: return !(f.style & WS_MAXIMIZEBOX) ? 0 : (f.style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
    default: return 0;
  }
}

// The next message of a tracking loop; false when the loop must end: WM_QUIT (put back for the
// loop above), or a mouse drag whose button is up with nothing left to read.
bool NextMessage(MSG* msg, bool mouse = true) {
  // A release that went elsewhere leaves no button-up message here, and GetMessage could then wait
  // with the loop stuck. Peeking first lets a button-up still in the queue be read before the loop
  // gives up.
  if (mouse && !platform::IsKeyDown(VK_LBUTTON) && !PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE)) return false;
  if (GetMessage(msg, nullptr, 0, 0) > 0) return true;
  PostQuitMessage(static_cast<int>(msg->wParam));
  return false;
}

// Holds a caption button down while the left button is held; answers whether it was let go over it.
bool TrackButton(HWND hwnd, LRESULT hit) {
  SetCapture(hwnd);
  SetPushed(hwnd, hit);
  bool over = true;
  MSG msg;
  while (IsWindow(hwnd) && GetCapture() == hwnd && NextMessage(&msg)) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      // msg.pt is in screen coordinates for both messages, whereas lParam is client-relative in
      // WM_MOUSEMOVE and screen-relative in WM_NCMOUSEMOVE. Sliding off the button lets its face
      // up, and sliding back presses it again.
      over = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(msg.pt.x, msg.pt.y)) == hit;
      SetPushed(hwnd, over ? hit : 0);
      continue;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      over = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(msg.pt.x, msg.pt.y)) == hit;
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      over = false;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  SetPushed(hwnd, 0);
  return over && IsWindow(hwnd);
}

// The window's rectangle in its parent's client area.
RECT PlaceOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  // SetWindowPos takes a child's position relative to its parent's client area. With that area's
  // origin at (100, 50), a child at screen (130, 90) is at (30, 40).
  if (HWND parent = Look(hwnd).parent) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    r = {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
  }
  return r;
}

void Place(HWND hwnd, const RECT& r) {
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The modal move (edge 0) or size loop. from_mouse: the drag follows the cursor from start;
// otherwise the arrow keys move (or size the right and bottom edges) until Return.
void MoveOrSizeLoop(HWND hwnd, WPARAM edge, bool from_mouse, POINT start) {
  const RECT original = PlaceOf(hwnd);
  RECT now = original;
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  auto step = [&](int dx, int dy, WPARAM which) {
    // Each step starts again from the original rectangle, so dx and dy are totals since the start.
    // A cursor 15 and then 20 pixels right of start gives left + 15, then left + 20, not + 35.
    RECT r = original;
    if (which == 0) {
      r = {original.left + dx, original.top + dy, original.right + dx, original.bottom + dy};
      SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      if (which == WMSZ_LEFT || which == WMSZ_TOPLEFT || which == WMSZ_BOTTOMLEFT) r.left += dx;
      if (which == WMSZ_RIGHT || which == WMSZ_TOPRIGHT || which == WMSZ_BOTTOMRIGHT) r.right += dx;
      if (which == WMSZ_TOP || which == WMSZ_TOPLEFT || which == WMSZ_TOPRIGHT) r.top += dy;
      if (which == WMSZ_BOTTOM || which == WMSZ_BOTTOMLEFT || which == WMSZ_BOTTOMRIGHT) r.bottom += dy;
      // At least one pixel remains each way: with left at 100, a right edge dragged to 50 ends at
      // 101.
      r.right = std::max(r.right, r.left + 1);
      r.bottom = std::max(r.bottom, r.top + 1);
      // The window procedure gets a pointer to r and may change it, so the window is placed only
      // after the answer.
      SendMessage(hwnd, WM_SIZING, which, reinterpret_cast<LPARAM>(&r));
    }
    now = r;
    Place(hwnd, r);
  };
  int key_dx = 0, key_dy = 0;
  const WPARAM key_edge = edge == 0 ? 0 : WMSZ_BOTTOMRIGHT;
  MSG msg;
  while (IsWindow(hwnd) && GetCapture() == hwnd && NextMessage(&msg, from_mouse)) {
    if ((msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) && from_mouse) {
      step(msg.pt.x - start.x, msg.pt.y - start.y, edge);
      continue;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      if (from_mouse) break;
      continue;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      const WPARAM key = msg.wParam;
      if (key == VK_ESCAPE) {
        now = original;
        Place(hwnd, original);
        break;
      }
      if (key == VK_RETURN) break;
      int dx = 0, dy = 0;
      if (key == VK_LEFT) dx = -kKeyboardStep;
      if (key == VK_RIGHT) dx = kKeyboardStep;
      if (key == VK_UP) dy = -kKeyboardStep;
      if (key == VK_DOWN) dy = kKeyboardStep;
      if (dx || dy) {
        // Totals again, as step works from the original: three presses of Right pass dx = 8, 16
        // and 24.
        key_dx += dx;
        key_dy += dy;
        step(key_dx, key_dy, key_edge);
      }
      continue;
    }
    if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Below the caption's icon: where the system menu opens.
POINT SystemMenuPlace(HWND hwnd) {
  const Facts f = Look(hwnd);
  RECT r{};
  GetWindowRect(hwnd, &r);
  // The layout's origin is the window's corner, so the screen position is added below. Menu height
  // 0 will do because the caption lies above the menu bar. Without a caption the menu opens just
  // inside the frame.
  const Layout l = LayoutFor(f.style, f.ex_style, r.right - r.left, r.bottom - r.top, 0);
  return {r.left + l.icon_cell.left, r.top + (l.caption.bottom > 0 ? l.caption.bottom : l.frame_width)};
}

// Whether the last system key down was Alt alone (so that letting Alt go opens the menu bar).
thread_local bool t_alt_alone = false;

}  // namespace

LRESULT OnNcMouse(HWND hwnd, UINT message, WPARAM hit_code, LPARAM screen) {
  const auto hit = static_cast<LRESULT>(static_cast<short>(hit_code));
  const POINT at = PointOf(screen);
  const Facts f = Look(hwnd);
  if (!f.found) return 0;
  switch (message) {
    case WM_NCLBUTTONDOWN:
      switch (hit) {
        case HTCAPTION: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, screen); break;
        case HTSYSMENU: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, screen); break;
        case HTMENU: TrackMenuBarFromMouse(hwnd, at); break;
        case HTHSCROLL: platform::scroll::TrackFrameBar(hwnd, SB_HORZ, at); break;
        case HTVSCROLL: platform::scroll::TrackFrameBar(hwnd, SB_VERT, at); break;
        case HTCLOSE:
        case HTMINBUTTON:
        case HTMAXBUTTON: {
          const WPARAM command = ButtonCommand(hwnd, hit);
          if (command && TrackButton(hwnd, hit)) SendMessage(hwnd, WM_SYSCOMMAND, command, screen);
          break;
        }
        default:
          if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (f.style & WS_THICKFRAME) && !(f.style & WS_MAXIMIZE)) {
            // Hit codes and WMSZ values run in the same order, so one offset maps them: HTTOP (12)
            // - HTLEFT (10) + 1 = 3, which is WMSZ_TOP.
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT + 1), screen);
          }
          break;
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (hit == HTCAPTION && (f.style & WS_MAXIMIZEBOX)) {
        SendMessage(hwnd, WM_SYSCOMMAND, (f.style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, screen);
      } else if (hit == HTSYSMENU && CloseAllowed(hwnd, f)) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, screen);
      } else if (hit == HTHSCROLL || hit == HTVSCROLL) {
        // A second press on a bar acts as a press of its own.
        platform::scroll::TrackFrameBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, at);
      }
      return 0;
    case WM_NCRBUTTONUP:
      if (hit == HTCAPTION || hit == HTSYSMENU) {
        if (f.style & WS_SYSMENU) TrackSystemMenu(hwnd, at, false);
      }
      return 0;
    default: return 0;
  }
}

LRESULT OnSysCommand(HWND hwnd, WPARAM command, LPARAM param) {
  const Facts f = Look(hwnd);
  if (!f.found) return 0;
  // The low four bits carry the origin or the edge, not the command: SC_MOVE | HTCAPTION is 0xF012
  // and masks to SC_MOVE, 0xF010. Nonzero low bits mark a move or size begun with the mouse.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      if (CloseAllowed(hwnd, f)) SendMessage(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_MOVE:
      if (!(f.style & WS_MAXIMIZE)) MoveOrSizeLoop(hwnd, 0, (command & 0x000F) != 0, PointOf(param));
      break;
    case SC_SIZE:
      if ((f.style & WS_THICKFRAME) && !(f.style & WS_MAXIMIZE)) {
        MoveOrSizeLoop(hwnd, command & 0x000F, (command & 0x000F) != 0, PointOf(param));
      }
      break;
    case SC_MOUSEMENU:
      if (f.style & WS_SYSMENU) TrackSystemMenu(hwnd, SystemMenuPlace(hwnd), false);
      break;
    case SC_KEYMENU: {
      // 0 comes from F10 or Alt alone, a space asks for the system menu, and another character is
      // a menu-bar mnemonic.
      const char key = static_cast<char>(param & 0xFF);
      if (key == ' ') {
        if (f.style & WS_SYSMENU) TrackSystemMenu(hwnd, SystemMenuPlace(hwnd), true);
      } else if (!f.child) {
        TrackMenuBarFromKeyboard(hwnd, key);
      }
      break;
    }
    default: break;
  }
  return 0;
}

LRESULT OnSysKey(HWND hwnd, UINT message, WPARAM key, LPARAM bits) {
  const bool alt = (bits & (1 << 29)) != 0;
  if (message == WM_SYSKEYDOWN) {
    const bool first = !(bits & (1 << 30));
    // Bit 30 of the key data is set on auto-repeat. The first Alt press sets the flag, repeats of
    // Alt keep it and another system key clears it, so Alt down, F down, Alt up opens nothing on
    // release.
    t_alt_alone = key == VK_MENU && first ? true : (key == VK_MENU && t_alt_alone);
    if (key == kF4 && alt) {
      // The top-level window closes, as by its system menu.
      HWND top = hwnd;
      for (Facts f = Look(top); f.child && f.parent; f = Look(top)) top = f.parent;
      const Facts tf = Look(top);
      // Posted, so the close runs from the message loop after this key message has been handled.
      if (CloseAllowed(top, tf)) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (key == kF10 && !alt) {
      SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    }
    return 0;
  }
  if (message == WM_SYSKEYUP && key == VK_MENU) {
    const bool alone = t_alt_alone;
    t_alt_alone = false;
    if (alone) SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
  }
  return 0;
}

LRESULT OnSysChar(HWND hwnd, WPARAM character) {
  t_alt_alone = false;
  if (character == '\r' || character == 27) return 0;
  // The system menu and menu-bar mnemonics belong to the top-level window.
  HWND top = hwnd;
  for (Facts f = Look(top); f.child && f.parent; f = Look(top)) top = f.parent;
  char c = static_cast<char>(character);
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Where char is signed, the cast keeps codes above 127 from becoming a negative LPARAM: 0xE9
  // stays 233.
  SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<unsigned char>(c));
  return 0;
}

}  // namespace platform::nc
