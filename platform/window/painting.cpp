/*
 * Keeps what each window still has to repaint as one rectangle plus erase and frame flags in its
 * WindowRecord, and turns that into paint messages. InvalidateRect and ValidateRect edit the
 * record; UpdateWindow sends WM_PAINT if the record calls for it, and the handler's BeginPaint
 * takes the area out of the record and returns it with a DC that EndPaint releases. The record is
 * touched only under the kernel lock, and the lock is let go before a message is sent.
 */
#include "platform/window/painting.h"

#include <algorithm>
#include <cstring>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/device_context.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The bounding rectangle of what is left of area after taking away cut.
RECT Subtract(const RECT& area, const RECT& cut) {
  RECT inter{std::max(area.left, cut.left), std::max(area.top, cut.top),
             std::min(area.right, cut.right), std::min(area.bottom, cut.bottom)};
  if (Empty(inter)) return area;
  // The strips above and below the overlap at full width, then those left and right of it. Cutting
  // {0,0,100,40} from {0,0,100,100} leaves only the lower strip, {0,40,100,100}; cutting a hole in
  // the middle leaves all four, whose bounds are the whole area again.
  RECT pieces[4] = {{area.left, area.top, area.right, inter.top},
                    {area.left, inter.bottom, area.right, area.bottom},
                    {area.left, inter.top, inter.left, inter.bottom},
                    {inter.right, inter.top, area.right, inter.bottom}};
  RECT left{0, 0, 0, 0};
  // Marks that left holds a real piece. Joining the first piece with the zero rectangle would
  // stretch the result to the origin.
  bool any = false;
  for (const RECT& p : pieces) {
    if (Empty(p)) continue;
    left = any ? RECT{std::min(left.left, p.left), std::min(left.top, p.top),
                      std::max(left.right, p.right), std::max(left.bottom, p.bottom)}
               : p;
    any = true;
  }
  return any ? left : RECT{0, 0, 0, 0};
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  KernelLock lock(KernelMutex());
  if (!hwnd) {
    for (auto& [handle, w] : TheState().windows) {
      if (!w->IsDesktop()) InvalidateLocked(w.get(), nullptr, erase != FALSE);
    }
    return TRUE;
  }
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!w->IsDesktop()) InvalidateLocked(w, rect, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only validating the whole client area also drops a pending frame repaint.
  if (!rect) w->frame_dirty = false;
  if (w->has_update) {
    w->update = rect ? Subtract(w->update, *rect) : RECT{0, 0, 0, 0};
    // With no area left the erase request goes too, so a later invalidation without erase does not
    // inherit it.
    if (Empty(w->update)) {
      w->has_update = false;
      w->erase_pending = false;
    }
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!NeedsPaintLocked(w)) return TRUE;
  }
  SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::memset(paint, 0, sizeof *paint);
  bool erase = false;
  bool frame = false;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Without an invalid area rcPaint stays the empty rectangle set above.
    if (w->has_update) paint->rcPaint = w->update;
    erase = w->erase_pending;
    frame = w->frame_dirty;
    // Cleared before any message goes out, so an area that a WM_NCPAINT or WM_ERASEBKGND handler
    // invalidates is kept for the next WM_PAINT.
    w->frame_dirty = false;
    w->has_update = false;
    w->erase_pending = false;
    w->update = {0, 0, 0, 0};
  }
  if (frame) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  {
    KernelLock lock(KernelMutex());
    // The WM_NCPAINT handler may have destroyed the window, so the earlier record pointer is not
    // reused.
    if (!FindWindowLocked(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    paint->hdc = NewDcLocked(hwnd, DcArea::kClient, &paint->rcPaint);
  }
  if (erase) {
    LRESULT erased = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
    // A zero answer means the background was not erased, and fErase leaves that to the painter.
    paint->fErase = erased ? FALSE : TRUE;
  }
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

}  // namespace win
