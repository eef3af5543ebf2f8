// DestroyWindow; the message order is described in window.h.
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/menu_bar.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

// Marks the whole subtree, children of other threads included. The caller must hold the lock.
void MarkDestroying(WindowRecord* w) {
  w->destroying = true;
  for (WindowRecord* child : w->children) MarkDestroying(child);
}

// The children of hwnd that belong to thread, in Z order; the others go silently with hwnd.
std::vector<HWND> ChildrenOf(HWND hwnd, DWORD thread) {
  // Handles are copied rather than pointers, because the messages sent to them run without the
  // lock and may change the tree.
  KernelLock lock(KernelMutex());
  std::vector<HWND> children;
  if (WindowRecord* w = FindWindowLocked(hwnd)) {
    for (WindowRecord* child : w->children) {
      if (child->thread_id == thread) children.push_back(child->hwnd);
    }
  }
  return children;
}

void SendDestroy(HWND hwnd, DWORD thread) {
  // The children are read only after the parent has handled its message, so those it destroyed
  // there are not visited. For A containing B containing C the order is A, B, C.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : ChildrenOf(hwnd, thread)) SendDestroy(child, thread);
}

void SendNcDestroy(HWND hwnd, DWORD thread) {
  // Children go first here: the same chain gives C, B, A.
  for (HWND child : ChildrenOf(hwnd, thread)) SendNcDestroy(child, thread);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
}

// Takes the window out of the tables at the end of DestroyWindow, also when a destruction
// message throws.
class RemovalGuard {
 public:
  explicit RemovalGuard(HWND hwnd) : hwnd_(hwnd) {}
  ~RemovalGuard() {
    std::vector<HWND> gone;
    {
      KernelLock lock(KernelMutex());
      if (WindowRecord* w = FindWindowLocked(hwnd_)) gone = RemoveWindowLocked(w);
    }
    // The lock has been released by now, so the notified code may take it again.
    for (HWND hwnd : gone) platform::NotifyTopLevelDestroyed(hwnd);
  }
  RemovalGuard(const RemovalGuard&) = delete;
  RemovalGuard& operator=(const RemovalGuard&) = delete;

 private:
  HWND hwnd_;
};

}  // namespace

namespace {

bool IsTopLevelWindow(HWND hwnd) {
  KernelLock lock(KernelMutex());
  const WindowRecord* w = FindWindowLocked(hwnd);
  return w && w->IsTopLevel() && !w->destroying;
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  const DWORD self = platform::CurrentThreadRecord().id();
  std::vector<HWND> owned;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->IsDesktop() || w->thread_id != self) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls DestroyWindow again on a window already being destroyed ends here,
    // which stops the recursion.
    if (w->destroying) return TRUE;
    for (WindowRecord* top : TheState().desktop->children) {
      if (top->owner == w && top->thread_id == self) owned.push_back(top->hwnd);
    }
  }
  // Each call runs handlers, so it needs the lock released. An owned window takes the windows it
  // owns with it in the same way.
  for (HWND o : owned) DestroyWindow(o);
  // This has to come before the window is marked, because the check rejects windows that are
  // already being destroyed.
  if (IsTopLevelWindow(hwnd)) platform::NotifyTopLevelDestroying(hwnd);

  bool was_active = false;
  HWND focus_lost = nullptr;
  HWND owner = nullptr;
  {
    KernelLock lock(KernelMutex());
    State& s = TheState();
    WindowRecord* w = FindWindowLocked(hwnd);
    // Handlers of the owned windows may have destroyed this one in the meantime; that counts as
    // success.
    if (!w || w->destroying) return TRUE;
    MarkDestroying(w);
    w->style &= ~WS_VISIBLE;
    owner = w->owner ? w->owner->hwnd : nullptr;
    was_active = s.active == hwnd;
    // Activation and focus are cleared before any message goes out, so the handlers do not find a
    // dying window in either place.
    if (was_active) s.active = nullptr;
    if (WindowRecord* f = FindWindowLocked(s.focus); f && IsInSubtree(f, w)) {
      focus_lost = s.focus;
      s.focus = nullptr;
    }
  }
  {
    // The guard's scope ends before the menus are released and a successor is activated, so both
    // steps run with the window already gone. If a handler throws, the record is still removed but
    // those two steps are skipped.
    RemovalGuard removal(hwnd);
    if (was_active) {
      SendNotification(hwnd, WM_NCACTIVATE, FALSE, 0);
      SendNotification(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    }
    if (focus_lost) SendNotification(focus_lost, WM_KILLFOCUS, 0, 0);
    SendDestroy(hwnd, self);
    SendNcDestroy(hwnd, self);
  }
  ReleaseWindowMenus(hwnd);
  // The owner was remembered as a handle, since the record that pointed to it no longer exists.
  if (was_active) ActivateSuccessor(hwnd, owner);
  return TRUE;
}

}  // namespace win
