/*
 * Sets and copies a window's shape, finds the child under a point with that shape in mind, and
 * flashes a window's frame. Window records are read and changed under the kernel lock, while
 * top-level notices, frame painting and the copying of a region wait until it is released.
 */
#include "platform/window/window_region.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/non_client.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace win {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  bool top_level = false;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // The window owns its region, so the old one is deleted when replaced; setting the same handle
    // again must not destroy it.
    if (w->region && w->region != region) DeleteObject(w->region);
    w->region = region;
    top_level = w->IsTopLevel();
    if (redraw) {
      InvalidateTreeLocked(w);
      // A child's new shape may uncover parts of its parent, so the parent is painted again too.
      if (!top_level && w->parent) InvalidateLocked(w->parent, nullptr, true);
    }
  }
  if (top_level) platform::NotifyTopLevelChanged(hwnd);
  return TRUE;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  HRGN own = nullptr;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    own = w->region;
  }
  if (!own || !region) return 0;
  // RGN_COPY uses only the first source, so the null second one is fine. The caller gets a copy
  // and the window keeps its own region.
  return CombineRgn(region, own, nullptr, RGN_COPY);
}

HWND ChildWindowFromPointEx(HWND hwnd, POINT point, UINT flags) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const RECT client = ClientRectLocked(w);
  // Right and bottom edges are outside: a client area 100 wide holds x from 0 to 99. An empty one
  // holds no point.
  if (point.x < 0 || point.y < 0 || point.x >= client.right || point.y >= client.bottom) return nullptr;
  for (WindowRecord* child : w->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (child->ex_style & WS_EX_TRANSPARENT)) continue;
    const RECT& r = child->rect;
    if (point.x < r.left || point.y < r.top || point.x >= r.right || point.y >= r.bottom) continue;
    // Regions are in window coordinates, so the child's corner is subtracted: point 50, 40 in a
    // child at 30, 30 is tested as 20, 10.
    if (child->region && !PtInRegion(child->region, point.x - r.left, point.y - r.top)) continue;
    return child->hwnd;
  }
  // Also the answer when a child is there but was skipped by the flags or its region.
  return hwnd;
}

BOOL FlashWindow(HWND hwnd, BOOL invert) {
  bool was_active = false;
  bool active = false;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) return FALSE;
    was_active = w->frame_active;
    // Flashing shows the other state; flashing back shows the window's own.
    active = invert ? !w->frame_active : TheState().active == hwnd;
    // Records only how the frame is drawn; the active window in the shared state does not change.
    w->frame_active = active;
  }
  platform::nc::PaintFrame(hwnd, active);
  return was_active ? TRUE : FALSE;
}

}  // namespace win
