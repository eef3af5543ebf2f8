#include "platform/window/desktop_input.h"

#include "platform/window/activation.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform {
namespace {

using namespace wm;

bool Holds(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool Shown(const WindowRecord* w) { return (w->style & win::WS_VISIBLE) != 0; }

// The deepest visible, enabled child of w at screen point x, y (w itself when none).
WindowRecord* DeepestAt(WindowRecord* w, int x, int y) {
  for (;;) {
    const win::POINT client = ClientOriginOnScreenLocked(w);
    const win::RECT area = ClientRectLocked(w);
    if (!Holds({client.x, client.y, client.x + area.right, client.y + area.bottom}, x, y)) return w;
    WindowRecord* next = nullptr;
    for (WindowRecord* child : w->children) {  // topmost first
      if (!Shown(child)) continue;
      const win::POINT origin = WindowOriginOnScreenLocked(child);
      const win::RECT r{origin.x, origin.y, origin.x + (child->rect.right - child->rect.left),
                        origin.y + (child->rect.bottom - child->rect.top)};
      if (!Holds(r, x, y)) continue;
      if (child->style & win::WS_DISABLED) return w;
      next = child;
      break;
    }
    if (!next) return w;
    w = next;
  }
}

WindowRecord* WindowAtLocked(int x, int y) {
  for (WindowRecord* top : TheState().desktop->children) {
    if (!Shown(top) || !Holds(top->rect, x, y)) continue;
    if (top->style & win::WS_DISABLED) return nullptr;
    return DeepestAt(top, x, y);
  }
  return nullptr;
}

// The window at the cursor and the cursor in its client coordinates.
win::HWND AtCursor(win::POINT* client) {
  KernelLock lock(KernelMutex());
  const win::POINT cursor = TheState().cursor;
  WindowRecord* w = WindowAtLocked(cursor.x, cursor.y);
  if (!w) return nullptr;
  const win::POINT origin = ClientOriginOnScreenLocked(w);
  *client = {cursor.x - origin.x, cursor.y - origin.y};
  return w->hwnd;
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
    TheState().cursor = {x, y};
  }
  win::POINT client{};
  win::HWND w = AtCursor(&client);
  return w && InjectMouseMove(w, client.x, client.y);
}

bool InjectDesktopMouseButton(MouseButton button, bool down) {
  win::POINT client{};
  win::HWND w = AtCursor(&client);
  return w && InjectMouseButton(w, button, down, client.x, client.y);
}

bool InjectDesktopMouseWheel(int delta) {
  win::HWND focus = win::GetFocus();
  if (!focus) return false;
  win::POINT client = DesktopCursor();
  win::ScreenToClient(focus, &client);
  return InjectMouseWheel(focus, delta, client.x, client.y);
}

bool InjectDesktopKey(win::BYTE virtual_key, bool down) {
  if (win::HWND focus = win::GetFocus()) return InjectKey(focus, virtual_key, down);
  if (win::HWND active = win::GetActiveWindow()) return InjectKey(active, virtual_key, down, true);
  return false;
}

bool InjectDesktopText(const std::string& bytes) {
  win::HWND focus = win::GetFocus();
  if (!focus) return false;
  for (unsigned char byte : bytes) {
    if (!win::PostMessage(focus, win::WM_CHAR, byte, 1)) return false;
  }
  return true;
}

}  // namespace platform
