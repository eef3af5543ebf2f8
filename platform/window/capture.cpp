/*
 * Holds the one capture handle in the shared window state and tells the previous holder when it
 * loses it. The handle is swapped under the kernel lock and the notification sent after the lock
 * is released.
 */
#include "platform/window/capture.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/wm_state.h"

namespace win {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

HWND SetCapture(HWND hwnd) {
  HWND old = nullptr;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = TheState().capture;
    TheState().capture = hwnd;
  }
  // A window that takes the capture again has lost nothing and gets no message.
  if (old && old != hwnd) SendNotification(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = nullptr;
  {
    KernelLock lock(KernelMutex());
    old = TheState().capture;
    TheState().capture = nullptr;
  }
  if (old) SendNotification(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  KernelLock lock(KernelMutex());
  const HWND held = TheState().capture;
  // The lookup also turns a handle whose window no longer exists into null.
  WindowRecord* w = FindWindowLocked(held);
  return w && w->thread_id == platform::CurrentThreadRecord().id() ? held : nullptr;
}

}  // namespace win
