/*
 * Answers a window's rectangles and converts points between client and screen coordinates. The
 * four functions that take a window look it up and compute under one hold of the kernel lock, so
 * origin and size belong together; AdjustWindowRectEx is plain arithmetic on its arguments.
 */
#include "platform/window/window_rects.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using platform::wm::WindowRecord;

// The caller must hold the kernel lock. Only a bad handle sets the last error; a null output
// pointer just makes the callers answer FALSE.
WindowRecord* Find(HWND hwnd) {
  WindowRecord* w = platform::wm::FindWindowLocked(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

}  // namespace

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = platform::wm::ClientRectLocked(w);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  // The stored rectangle is relative to the parent, so only its size is used: origin 300, 200 with
  // 10, 10, 60, 40 gives 300, 200, 350, 230.
  POINT origin = platform::wm::WindowOriginOnScreenLocked(w);
  *rect = {origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
           origin.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = platform::wm::ClientOriginOnScreenLocked(w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT origin = platform::wm::ClientOriginOnScreenLocked(w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rect) return FALSE;
  // Insets of 4, 23, 4, 4 turn 0, 0, 100, 50 into -4, -23, 104, 54.
  platform::wm::Insets in = platform::wm::FrameInsets(style, ex_style, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

}  // namespace win
