/*
 * Moves activation and keyboard focus between windows and sends the messages that go with each
 * change. The active and focus handles live in the shared state under the kernel lock; each
 * function changes them inside a locked block, notes whom to tell, and sends notifications after
 * the lock is released. Because handlers may run in between and change windows or focus, code that
 * takes the lock again looks its handles up afresh. SetActiveWindow, SetFocus and
 * ActivateSuccessor all go through ActivateWindow.
 */
#include "platform/window/activation.h"

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform::wm {
namespace {

// Accepts null and answers false for it. Hidden and disabled windows pass; ActivateSuccessor tests
// for those itself.
bool CanBeActive(const WindowRecord* w) {
  return w && w->IsTopLevel() && !w->destroying && !(w->style & win::WS_CHILD);
}

// The window leaves the list before TopOfBand is asked, so the position found is valid for the
// list it is then inserted into. Owned windows are raised last, to end up above it.
void BringToTopLocked(WindowRecord* w) {
  WindowRecord* parent = w->parent;
  Unlink(w);
  LinkAt(parent, w, TopOfBand(parent, (w->ex_style & win::WS_EX_TOPMOST) != 0));
  RaiseOwnedLocked(w);
}

// The high word of WM_ACTIVATE's wParam tells whether the window is minimised; a null window gives
// 0.
win::WPARAM ActivateParam(win::WORD how, const WindowRecord* w) {
  return win::MAKEWPARAM(how, (w && (w->style & win::WS_MINIMIZE)) ? 1 : 0);
}

}  // namespace

void ActivateWindow(win::HWND target, win::WORD how) {
  win::HWND old = nullptr;
  win::HWND focus_lost = nullptr;
  win::WPARAM old_param = 0, new_param = 0;
  {
    KernelLock lock(KernelMutex());
    State& s = TheState();
    WindowRecord* t = FindWindowLocked(target);
    // A null target is allowed and leaves no window active.
    if (target && !CanBeActive(t)) return;
    // Raising comes before the test for an unchanged active window, so activating the active
    // window again still brings it to the top, without messages.
    if (t) BringToTopLocked(t);
    if (s.active == target) return;
    old = s.active;
    WindowRecord* o = FindWindowLocked(old);
    // The old window may be gone already; then nobody is told of the deactivation.
    if (!o) old = nullptr;
    // Focus is taken away only when it lies in the window being deactivated; focus elsewhere
    // stays.
    if (o && s.focus) {
      if (WindowRecord* f = FindWindowLocked(s.focus); f && IsInSubtree(f, o)) {
        focus_lost = s.focus;
        s.focus = nullptr;
      }
    }
    s.active = target;
    old_param = ActivateParam(win::WA_INACTIVE, o);
    new_param = ActivateParam(how, t);
  }
  if (old) {
    SendNotification(old, win::WM_NCACTIVATE, win::FALSE, 0);
    SendNotification(old, win::WM_ACTIVATE, old_param, reinterpret_cast<win::LPARAM>(target));
  }
  if (focus_lost) SendNotification(focus_lost, win::WM_KILLFOCUS, 0, 0);
  if (target) {
    SendNotification(target, win::WM_NCACTIVATE, win::TRUE, 0);
    SendNotification(target, win::WM_ACTIVATE, new_param, reinterpret_cast<win::LPARAM>(old));
  }
}

// Expects the caller to have cleared the active window first, as it does nothing while one is set.
void ActivateSuccessor(win::HWND leaving, win::HWND owner) {
  win::HWND next = nullptr;
  {
    KernelLock lock(KernelMutex());
    State& s = TheState();
    if (s.active) return;  // something else became active meanwhile
    auto usable = [&](const WindowRecord* w) {
      return CanBeActive(w) && w->hwnd != leaving && IsVisibleLocked(w) &&
             !(w->style & win::WS_DISABLED);
    };
    WindowRecord* o = FindWindowLocked(owner);
    if (usable(o)) {
      next = o->hwnd;
    } else {
      // Children are listed from top to bottom, so the first usable one is the topmost.
      for (WindowRecord* w : s.desktop->children) {
        if (usable(w)) {
          next = w->hwnd;
          break;
        }
      }
    }
  }
  if (next) ActivateWindow(next, win::WA_ACTIVE);
}

}  // namespace platform::wm

namespace win {

HWND GetActiveWindow() {
  platform::KernelLock lock(platform::KernelMutex());
  return platform::wm::TheState().active;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND previous = nullptr;
  {
    platform::KernelLock lock(platform::KernelMutex());
    platform::wm::WindowRecord* w = platform::wm::FindWindowLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // These windows exist but cannot be active, so the last error is left alone.
    if (!w->IsTopLevel() || (w->style & WS_CHILD) || w->destroying) return nullptr;
    previous = platform::wm::TheState().active;
  }
  platform::wm::ActivateWindow(hwnd, WA_ACTIVE);
  return previous;
}

HWND GetFocus() {
  platform::KernelLock lock(platform::KernelMutex());
  return platform::wm::TheState().focus;
}

HWND SetFocus(HWND hwnd) {
  using namespace platform::wm;
  HWND top = nullptr;
  HWND focus_before = nullptr;  // answered: the focus when the call began
  {
    platform::KernelLock lock(platform::KernelMutex());
    State& s = TheState();
    if (!hwnd) {
      HWND old = s.focus;
      s.focus = nullptr;
      // Unlocks by hand because the notification must go out before this block ends.
      lock.unlock();
      if (old) SendNotification(old, WM_KILLFOCUS, 0, 0);
      return old;
    }
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (w->destroying) return nullptr;
    focus_before = s.focus;
    if (s.focus == hwnd) return hwnd;
    WindowRecord* t = TopLevelOf(w);
    if (s.active != t->hwnd && !(t->style & WS_CHILD)) top = t->hwnd;
  }
  if (top) ActivateWindow(top, WA_ACTIVE);
  HWND old = nullptr;
  {
    platform::KernelLock lock(platform::KernelMutex());
    State& s = TheState();
    // The activation messages may have let a handler destroy the window or move the focus, so both
    // are read again.
    if (!FindWindowLocked(hwnd)) return nullptr;
    old = s.focus;
    // Activation may already have given this window the focus; sending the pair again would report
    // the change twice.
    if (old == hwnd) return focus_before;
    s.focus = hwnd;
  }
  if (old) SendNotification(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  SendNotification(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  // Not the same as old: activation may have cleared the earlier focus in between, leaving old
  // null.
  return focus_before;
}

}  // namespace win
