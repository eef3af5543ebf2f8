/*
 * Turns mouse, wheel, key and text input for the desktop into input for one window. A mouse event
 * goes to the capture holder if there is one, else to the tray, else to the window found by
 * hit-testing from the topmost window down; a button press may activate that window first. Wheel
 * and text need a focus window, while keys fall back to the active one. The kernel lock covers
 * looks at the window tree but is released before messages are sent, so windows are carried as
 * handles and looked up again.
 */
#include "platform/window/desktop_input.h"

#include <algorithm>

#include "platform/gdi/display_modes.h"
#include "platform/gdi/regions.h"
#include "platform/window/activation.h"
#include "platform/window/send_message.h"
#include "platform/window/message_queue.h"
#include "platform/window/notify_icons.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform {
namespace {

using namespace wm;

// Right and bottom edges are outside: a span from 0 to 10 holds 9 but not 10, so two adjoining
// windows never both claim a point.
bool Holds(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool Shown(const WindowRecord* w) { return (w->style & win::WS_VISIBLE) != 0; }

// Whether the screen point is in the window's rectangle and its region.
bool InWindowLocked(const WindowRecord* w, int x, int y) {
  const win::POINT origin = WindowOriginOnScreenLocked(w);
  const win::RECT r{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
                    origin.y + (w->rect.bottom - w->rect.top)};
  if (!Holds(r, x, y)) return false;
  // The region is relative to the window's corner, so the screen point is shifted before the test.
  return !w->region || win::PtInRegion(w->region, x - origin.x, y - origin.y);
}

// The deepest visible, enabled child of w at screen point x, y (w itself when none).
WindowRecord* DeepestAt(WindowRecord* w, int x, int y) {
  for (;;) {
    const win::POINT client = ClientOriginOnScreenLocked(w);
    const win::RECT area = ClientRectLocked(w);
    // Children are looked for only inside the client area; a point on the window's own frame
    // belongs to the window itself.
    if (!Holds({client.x, client.y, client.x + area.right, client.y + area.bottom}, x, y)) return w;
    WindowRecord* next = nullptr;
    for (WindowRecord* child : w->children) {  // topmost first
      if (!Shown(child) || !InWindowLocked(child, x, y)) continue;
      // A disabled child gives the point to its parent, and siblings beneath it are not tried.
      if (child->style & win::WS_DISABLED) return w;
      next = child;
      break;
    }
    if (!next) return w;
    w = next;
  }
}

// The first window below w among its siblings that holds the point, descended into.
WindowRecord* NextBelowAt(WindowRecord* w, int x, int y) {
  if (!w->parent) return nullptr;
  auto& siblings = w->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), w);
  if (it == siblings.end()) return nullptr;
  for (++it; it != siblings.end(); ++it) {
    WindowRecord* s = *it;
    if (!Shown(s) || !InWindowLocked(s, x, y)) continue;
    // A disabled sibling ends the search as in DeepestAt, its parent taking the point; a disabled
    // top-level window yields nothing.
    if (s->style & win::WS_DISABLED) return s->IsTopLevel() ? nullptr : w->parent;
    return DeepestAt(s, x, y);
  }
  return nullptr;
}

WindowRecord* WindowAtLocked(int x, int y) {
  for (WindowRecord* top : TheState().desktop->children) {
    if (!Shown(top) || !InWindowLocked(top, x, y)) continue;
    // A disabled top-level window blocks the point and does not let it through to the windows
    // below.
    if (top->style & win::WS_DISABLED) return nullptr;
    return DeepestAt(top, x, y);
  }
  return nullptr;
}

// Where a mouse event goes: the window that accepted the point, its WM_NCHITTEST answer, and the
// top-level window above it, which is the one to activate. The defaults mean no window.
struct Target {
  win::HWND hwnd = nullptr;
  win::LRESULT hit = win::HTNOWHERE;
  win::HWND top = nullptr;
};

// The window that takes a mouse event at the desktop point: the window there asked with
// WM_NCHITTEST, HTTRANSPARENT passing the point to the next sibling below and then the parent.
Target RouteAt(int x, int y) {
  win::HWND candidate = nullptr;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = WindowAtLocked(x, y);
    candidate = w ? w->hwnd : nullptr;
  }
  while (candidate) {
    // Sent without the lock, because it runs a window procedure that may change the tree or
    // destroy the window. That is why the handle is looked up again afterwards.
    const win::LRESULT hit = win::SendMessage(candidate, win::WM_NCHITTEST, 0, win::MAKELPARAM(x, y));
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(candidate);
    if (!w) return {};
    if (hit != win::HTTRANSPARENT) return {candidate, hit, TopLevelOf(w)->hwnd};
    WindowRecord* next = NextBelowAt(w, x, y);
    // With no sibling below, the parent is asked next; a transparent top-level window with nothing
    // beneath it ends the search without a target.
    if (!next && !w->IsTopLevel() && w->parent && !w->parent->IsDesktop()) next = w->parent;
    candidate = next ? next->hwnd : nullptr;
  }
  return {};
}

bool Delivers(const Target& t) { return t.hwnd && t.hit != win::HTNOWHERE && t.hit != win::HTERROR; }

// The capture's holder and the cursor in its client coordinates.
win::HWND CaptureHolder(win::POINT* client) {
  KernelLock lock(KernelMutex());
  State& s = TheState();
  WindowRecord* w = FindWindowLocked(s.capture);
  // A capture handle whose window no longer exists counts as no capture, so the event is routed
  // normally.
  if (!w) return nullptr;
  const win::POINT origin = ClientOriginOnScreenLocked(w);
  *client = {s.cursor.x - origin.x, s.cursor.y - origin.y};
  return w->hwnd;
}

win::POINT ToClient(win::HWND hwnd, win::POINT screen) {
  win::ScreenToClient(hwnd, &screen);
  return screen;
}

win::UINT ButtonMessage(MouseButton button, bool down) {
  switch (button) {
    case MouseButton::kLeft: return down ? win::WM_LBUTTONDOWN : win::WM_LBUTTONUP;
    case MouseButton::kRight: return down ? win::WM_RBUTTONDOWN : win::WM_RBUTTONUP;
    default: return down ? win::WM_MBUTTONDOWN : win::WM_MBUTTONUP;
  }
}

// Input over the notification area goes to the icon under it.
bool DeliverToTray(int x, int y, win::UINT message) {
  const gdi::DisplayMode mode = gdi::ScreenFormat();
  return tray::DeliverDesktopMouse(x, y, mode.width, mode.height, message);
}

}  // namespace

win::HWND WindowFromDesktopPoint(int x, int y) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = WindowAtLocked(x, y);
  return w ? w->hwnd : nullptr;
}

win::POINT DesktopCursor() {
  KernelLock lock(KernelMutex());
  return TheState().cursor;
}

bool InjectDesktopMouseMove(int x, int y) {
  {
    KernelLock lock(KernelMutex());
    // Stored before anything else: CaptureHolder works from this position, and handlers that ask
    // for the cursor must see the new place.
    TheState().cursor = {x, y};
  }
  win::POINT client{};
  // The capture holder gets the move without a hit test or WM_SETCURSOR, and its coordinates may
  // be negative: cursor 90, 120 with a client origin of 100, 100 gives -10, 20.
  if (win::HWND holder = CaptureHolder(&client)) return InjectMouseMove(holder, client.x, client.y);
  if (DeliverToTray(x, y, win::WM_MOUSEMOVE)) return true;
  const Target t = RouteAt(x, y);
  if (!Delivers(t)) return false;
  // Goes out before the move itself, so the window can choose its cursor for the new place first.
  win::SendMessage(t.hwnd, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(t.hwnd),
                   win::MAKELPARAM(static_cast<int>(t.hit), win::WM_MOUSEMOVE));
  if (t.hit != win::HTCLIENT) return InjectNcMouseMove(t.hwnd, t.hit, x, y);
  client = ToClient(t.hwnd, {x, y});
  return InjectMouseMove(t.hwnd, client.x, client.y);
}

bool InjectDesktopMouseButton(MouseButton button, bool down) {
  win::POINT client{};
  if (win::HWND holder = CaptureHolder(&client)) return InjectMouseButton(holder, button, down, client.x, client.y);
  const win::POINT at = DesktopCursor();
  if (DeliverToTray(at.x, at.y, ButtonMessage(button, down))) {
    // The paths that end without injecting a button message call NoteMouseButton themselves, here
    // and below, so a press or release is still noted.
    NoteMouseButton(button, down);
    return true;
  }
  const Target t = RouteAt(at.x, at.y);
  if (!Delivers(t)) {
    NoteMouseButton(button, down);
    return false;
  }
  // The non-client messages keep the client ones' order, WM_NCLBUTTONDOWN for WM_LBUTTONDOWN.
  const win::UINT client_message = ButtonMessage(button, down);
  // Works because both message groups have the same spacing: WM_RBUTTONDOWN 0x0204 - 0x0201 +
  // 0x00A1 gives 0x00A4, WM_NCRBUTTONDOWN.
  const win::UINT message =
      t.hit == win::HTCLIENT ? client_message : client_message - win::WM_LBUTTONDOWN + win::WM_NCLBUTTONDOWN;
  bool eat = false;
  // Asked only for a press outside the active top-level window; a release never changes the
  // activation.
  if (down && win::GetActiveWindow() != t.top) {
    // The window asks its parents first (DefWindowProc); the answer may keep the activation where
    // it is and eat the click.
    const win::LRESULT answer = win::SendMessage(t.hwnd, win::WM_MOUSEACTIVATE, reinterpret_cast<win::WPARAM>(t.top),
                                                 win::MAKELPARAM(static_cast<int>(t.hit), message));
    // Activating and eating are separate choices: MA_NOACTIVATE leaves the activation alone but
    // still lets the click through, while MA_ACTIVATEANDEAT activates and drops it.
    if (answer == win::MA_ACTIVATE || answer == win::MA_ACTIVATEANDEAT) wm::ActivateWindow(t.top, win::WA_CLICKACTIVE);
    eat = answer == win::MA_ACTIVATEANDEAT || answer == win::MA_NOACTIVATEANDEAT;
  }
  // The handlers run by the activation may have destroyed the target.
  if (!win::IsWindow(t.hwnd)) {
    NoteMouseButton(button, down);
    return false;
  }
  if (down) {
    win::SendMessage(t.hwnd, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(t.hwnd),
                     win::MAKELPARAM(static_cast<int>(t.hit), message));
  }
  // An eaten press counts as handled, though the window gets no button message for it.
  if (eat) {
    NoteMouseButton(button, down);
    return true;
  }
  if (t.hit != win::HTCLIENT) return InjectNcMouseButton(t.hwnd, button, down, t.hit, at.x, at.y);
  client = ToClient(t.hwnd, at);
  return InjectMouseButton(t.hwnd, button, down, client.x, client.y);
}

bool InjectDesktopMouseWheel(int delta) {
  // The wheel follows the focus, not the window under the cursor; only the coordinates come from
  // the cursor.
  win::HWND focus = win::GetFocus();
  if (!focus) return false;
  win::POINT client = DesktopCursor();
  win::ScreenToClient(focus, &client);
  return InjectMouseWheel(focus, delta, client.x, client.y);
}

bool InjectDesktopKey(win::BYTE virtual_key, bool down) {
  if (win::HWND focus = win::GetFocus()) return InjectKey(focus, virtual_key, down);
  // The extra argument marks a key that goes to the active window because nothing has the focus.
  if (win::HWND active = win::GetActiveWindow()) return InjectKey(active, virtual_key, down, true);
  return false;
}

bool InjectDesktopKeyWithText(win::BYTE virtual_key, const std::string& text) {
  if (win::HWND focus = win::GetFocus()) return InjectKeyWithText(focus, virtual_key, text);
  if (win::HWND active = win::GetActiveWindow()) return InjectKeyWithText(active, virtual_key, text, true);
  return false;
}

bool InjectDesktopText(const std::string& bytes) {
  win::HWND focus = win::GetFocus();
  if (!focus) return false;
  // Read as unsigned so that a byte such as 0xE9 stays 233 and does not become negative when
  // widened.
  for (unsigned char byte : bytes) {
    // Stops at the first failed post; characters already posted stay in the queue. The final 1 is
    // the repeat count.
    if (!win::PostMessage(focus, win::WM_CHAR, byte, 1)) return false;
  }
  return true;
}

}  // namespace platform
