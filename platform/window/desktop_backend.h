// The seam for a display back-end behind the headless window manager. A back-end that shows
// top-level windows (SDL) installs itself here and hears about every change of a top-level
// window; it feeds input back through input_injection.h. Without one the desktop is headless.
#pragma once

#include "platform/window/window_types.h"

namespace platform {

class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;
  // A top-level window was created, shown, hidden, moved, resized or re-ordered. Called on the
  // thread that made the change, with no lock held.
  virtual void TopLevelWindowChanged(win::HWND window) = 0;
  virtual void TopLevelWindowDestroyed(win::HWND window) = 0;
  // A top-level window is about to go (before its WM_DESTROY, or before its thread's windows are
  // taken away when the thread ends), its pixels still on the desktop. No lock held.
  virtual void TopLevelWindowDestroying(win::HWND) {}
  // The cursor the desktop shows, or ShowCursor's count, changed (see cursor_shape.h). Called on
  // the thread that made the change, with no lock held.
  virtual void CursorChanged() {}
};

// Installs a back-end (null: none). It must outlive its installation.
void SetDesktopBackend(DesktopBackend* backend);

// For the window manager.
void NotifyTopLevelChanged(win::HWND window);
void NotifyTopLevelDestroyed(win::HWND window);
void NotifyTopLevelDestroying(win::HWND window);
void NotifyCursorChanged();

}  // namespace platform
