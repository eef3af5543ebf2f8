/*
 * Changes whether a window is shown, its rectangle, its minimised or maximised state and its place
 * among its siblings. ShowWindow and SetWindowPos work in two phases: under the kernel lock they
 * update the window's record and note in an Aftermath what really changed, then, with the lock
 * released, they activate, recalculate the client area and send messages from that note. The
 * second phase runs window procedures, which may call back into these functions, so it must
 * neither hold the lock nor keep a pointer to the record.
 */
#include "platform/window/window_position.h"

#include <algorithm>
#include <memory>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/window/activation.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/non_client.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

// Where a minimised window is parked: its rectangle becomes -32000, -32000, -31840, -31976.
constexpr int kIconicPosition = -32000;
constexpr int kIconicWidth = 160;
constexpr int kIconicHeight = 24;

// kKeep leaves the rectangle and the minimise and maximise bits alone; the other values are
// applied only when the window is not already in that state.
enum class Placement { kKeep, kNormal, kMinimized, kMaximized };
// kPassOn gives the activation away, and only if this window holds it; kNone still lets a hidden
// active window lose it.
enum class Activation { kNone, kActivate, kPassOn };

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// What a window-manager change does after the state was updated under the lock.
struct Aftermath {
  HWND hwnd = nullptr;
  bool top_level = false;
  bool shown = false;
  bool hidden = false;
  bool moved = false;
  // ShowWindow also sets this when only the minimise or maximise bits changed, so the client area
  // is recalculated even at an equal size.
  bool sized = false;
  bool reordered = false;
  // Read under the lock, before the activation calls of the second phase can change the answer.
  bool was_active = false;
  bool frame_changed = false;
  HWND owner = nullptr;
  HWND insert_after = nullptr;
  UINT flags = 0;
  RECT rect{};
  // A frame change counts by itself, so SWP_FRAMECHANGED gets its message even when nothing moved.
  bool Changed() const { return shown || hidden || moved || sized || reordered || frame_changed; }

  // Starts the record of a window's change: who it is and who owns it.
  void Begin(HWND window, const WindowRecord& w) {
    hwnd = window;
    // Both tests must hold: a window with WS_CHILD is neither activated here nor reported as a
    // top-level change.
    top_level = w.IsTopLevel() && !(w.style & WS_CHILD);
    owner = w.owner ? w.owner->hwnd : nullptr;
  }
};

// Inside a top-level window the windows share one back store: a child that was visible and moves,
// changes size or hides leaves its old place to be painted again by its parent (and, when it
// moved, has itself painted again at the new place). Top-level windows keep their own stores.
void InvalidateUncoveredLocked(WindowRecord* w, const RECT& before, bool was_visible, const Aftermath& a) {
  // The old rectangle is in the parent's client coordinates, so it can be handed to the parent as
  // it is.
  if (w->IsTopLevel() || !w->parent || !was_visible || !(a.hidden || a.moved || a.sized)) return;
  InvalidateLocked(w->parent, &before, true);
  if (a.moved && !a.hidden) InvalidateTreeLocked(w);
}

// The flags tell what happened, not what was asked: a move to the present position is reported
// with SWP_NOMOVE. SW_SHOW on a hidden window that keeps its place gives 0x0057, which is no size,
// no move, no Z order, no activation and show.
void SendPositionChanged(const Aftermath& a) {
  auto pos = std::make_shared<WINDOWPOS>();
  *pos = {a.hwnd,
          a.insert_after,
          a.rect.left,
          a.rect.top,
          Width(a.rect),
          Height(a.rect),
          a.flags | (a.moved ? 0 : SWP_NOMOVE) | (a.sized ? 0 : SWP_NOSIZE) |
              (a.reordered ? 0 : SWP_NOZORDER) | (a.shown ? SWP_SHOWWINDOW : 0) |
              (a.hidden ? SWP_HIDEWINDOW : 0)};
  // Taken before the shared pointer is moved from, because the order in which call arguments are
  // evaluated is not fixed.
  WINDOWPOS* raw = pos.get();
  SendNotification(a.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(raw), std::move(pos));
}

// Clears the activation first, then lets ActivateSuccessor choose with the owner at hand. Call it
// without the kernel lock, as both callers do.
void Deactivate(const Aftermath& a) {
  ActivateWindow(nullptr, WA_INACTIVE);
  ActivateSuccessor(a.hwnd, a.owner);
}

// The frame is pushed outside the area, but its insets are measured without the caption bits, so
// the caption stays inside. With insets of 4 on each side an 800 by 600 screen gives -4, -4, 804,
// 604. The window must have a parent.
RECT MaximizedRectLocked(const WindowRecord* w) {
  RECT area = w->parent->IsDesktop() ? RECT{0, 0, ScreenWidth(), ScreenHeight()}
                                     : ClientRectLocked(w->parent);
  Insets frame = FrameInsets(w->style & ~WS_CAPTION, w->ex_style, false);
  return {area.left - frame.left, area.top - frame.top, area.right + frame.right,
          area.bottom + frame.bottom};
}

// Moves w to its new place among its siblings; answers whether its place or band changed.
bool ReorderLocked(WindowRecord* w, HWND after) {
  WindowRecord* parent = w->parent;
  const bool desktop = parent->IsDesktop();
  const auto& siblings = parent->children;
  // Remembered before unlinking, both to put the window back when the request is refused and to
  // tell whether it moved.
  const std::size_t old_index = std::find(siblings.begin(), siblings.end(), w) - siblings.begin();
  const DWORD old_ex = w->ex_style;
  std::size_t index;
  // From here the indexes count a list without w. In A, w, B the old index is 1; placing w after A
  // finds A at 0 and gives 1 again, so this counts as no change.
  Unlink(w);
  if (after == HWND_TOPMOST) {
    // Only children of the desktop get the topmost bit; for others HWND_TOPMOST just means first
    // place.
    if (desktop) w->ex_style |= WS_EX_TOPMOST;
    index = 0;
  } else if (after == HWND_NOTOPMOST) {
    // A window outside the topmost band keeps its exact place instead of rising to the top of its
    // band.
    if (!(w->ex_style & WS_EX_TOPMOST)) {
      LinkAt(parent, w, old_index);
      return false;
    }
    w->ex_style &= ~WS_EX_TOPMOST;
    index = TopOfBand(parent, false);
  } else if (after == HWND_TOP) {
    index = TopOfBand(parent, (w->ex_style & WS_EX_TOPMOST) != 0);
  } else if (after == HWND_BOTTOM) {
    w->ex_style &= ~WS_EX_TOPMOST;
    index = parent->children.size();
  } else {
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [after](const WindowRecord* s) { return s->hwnd == after; });
    // Also reached when w is named as its own predecessor, since it is unlinked by now. The old
    // place is restored, and SetWindowPos still applies its other changes.
    if (it == siblings.end()) {
      LinkAt(parent, w, old_index);
      return false;
    }
    // The window joins the band of the sibling it goes behind, so a normal window put after a
    // topmost one becomes topmost and the bands do not mix.
    if (desktop) w->ex_style = ((*it)->ex_style & WS_EX_TOPMOST) | (w->ex_style & ~WS_EX_TOPMOST);
    index = (it - siblings.begin()) + 1;
  }
  LinkAt(parent, w, index);
  if (desktop) RaiseOwnedLocked(w);
  // The style is compared too: a lone topmost window given HWND_NOTOPMOST stays at index 0 but
  // changes band.
  return index != old_index || w->ex_style != old_ex;
}

}  // namespace

// The result is the earlier visibility, so FALSE is also the normal answer for showing a hidden
// window; only the last error marks a failure.
BOOL ShowWindow(HWND hwnd, int command) {
  Placement placement = Placement::kKeep;
  Activation activation = Activation::kNone;
  bool show = true;
  switch (command) {
    case SW_HIDE: show = false; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: placement = Placement::kNormal; activation = Activation::kActivate; break;
    case SW_SHOWNOACTIVATE: placement = Placement::kNormal; break;
    case SW_SHOWMINIMIZED: placement = Placement::kMinimized; activation = Activation::kActivate; break;
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE: placement = Placement::kMinimized; activation = Activation::kPassOn; break;
    case SW_SHOWMINNOACTIVE: placement = Placement::kMinimized; break;
    case SW_SHOWMAXIMIZED: placement = Placement::kMaximized; activation = Activation::kActivate; break;
    case SW_SHOW: activation = Activation::kActivate; break;
    case SW_SHOWNA: break;
    // An unknown command is refused before the window is looked up, so nothing has changed.
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }

  Aftermath a;
  bool was_visible = false;
  {
    KernelLock lock(KernelMutex());
    State& s = TheState();
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    a.Begin(hwnd, *w);
    a.flags = SWP_NOACTIVATE;
    was_visible = (w->style & WS_VISIBLE) != 0;
    const RECT before = w->rect;
    const DWORD state_before = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
    if (placement == Placement::kMinimized && !(w->style & WS_MINIMIZE)) {
      // A maximised rectangle is not saved, so maximising, minimising and then restoring leads
      // back to the normal rectangle.
      if (!(w->style & WS_MAXIMIZE)) w->normal_rect = w->rect;
      w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
      w->rect = {kIconicPosition, kIconicPosition, kIconicPosition + kIconicWidth,
                 kIconicPosition + kIconicHeight};
    } else if (placement == Placement::kMaximized && !(w->style & WS_MAXIMIZE)) {
      // Coming from the minimised state the rectangle is the parking place, which must not
      // overwrite the one to restore.
      if (!(w->style & WS_MINIMIZE)) w->normal_rect = w->rect;
      w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
      w->rect = MaximizedRectLocked(w);
    } else if (placement == Placement::kNormal && (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      w->rect = w->normal_rect;
    }
    a.moved = w->rect.left != before.left || w->rect.top != before.top;
    a.sized = Width(w->rect) != Width(before) || Height(w->rect) != Height(before) ||
              (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != state_before;
    a.shown = show && !was_visible;
    a.hidden = !show && was_visible;
    if (a.shown) {
      w->style |= WS_VISIBLE;
      InvalidateTreeLocked(w);
    } else if (a.hidden) {
      w->style &= ~WS_VISIBLE;
    } else if (a.sized && was_visible) {
      InvalidateLocked(w, nullptr, true);
    }
    InvalidateUncoveredLocked(w, before, was_visible, a);
    a.rect = w->rect;
    a.was_active = s.active == hwnd;
  }

  if (a.shown || a.hidden) platform::wm::SendNotification(hwnd, WM_SHOWWINDOW, a.shown, 0);
  if (a.top_level) {
    if (a.hidden || activation == Activation::kPassOn) {
      if (a.was_active) Deactivate(a);
    } else if (activation == Activation::kActivate) {
      ActivateWindow(hwnd, WA_ACTIVE);
    }
  }
  // Done before the position message, so the client area is recalculated by the time the procedure
  // hears of the change.
  if (a.sized) platform::nc::RecalcClientArea(hwnd, false);
  if (a.Changed()) {
    SendPositionChanged(a);
    if (a.top_level) platform::NotifyTopLevelChanged(hwnd);
  }
  return was_visible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  Aftermath a;
  bool activate = false;
  {
    KernelLock lock(KernelMutex());
    State& s = TheState();
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    a.Begin(hwnd, *w);
    a.insert_after = insert_after;
    a.flags = flags & (SWP_NOREDRAW | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    a.frame_changed = (flags & SWP_FRAMECHANGED) != 0;
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) r = {x, y, x + Width(r), y + Height(r)};
    // Starts from the corner the line above may have moved, and a negative size becomes 0. For 10,
    // 10, 110, 60 moved to 20, 30 and sized 50 by -5 the result is 20, 30, 70, 30.
    if (!(flags & SWP_NOSIZE)) r = {r.left, r.top, r.left + std::max(width, 0), r.top + std::max(height, 0)};
    a.moved = r.left != w->rect.left || r.top != w->rect.top;
    a.sized = Width(r) != Width(w->rect) || Height(r) != Height(w->rect);
    const RECT before = w->rect;
    w->rect = r;
    // While the window is minimised or maximised the restore rectangle stays as it was, whatever
    // is set here.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal_rect = r;
    if (!(flags & SWP_NOZORDER)) a.reordered = ReorderLocked(w, insert_after);
    const bool was_visible = (w->style & WS_VISIBLE) != 0;
    if ((flags & SWP_SHOWWINDOW) && !was_visible) {
      w->style |= WS_VISIBLE;
      a.shown = true;
      InvalidateTreeLocked(w);
    } else if ((flags & SWP_HIDEWINDOW) && was_visible) {
      w->style &= ~WS_VISIBLE;
      a.hidden = true;
    } else if (a.sized && was_visible && !(flags & SWP_NOREDRAW)) {
      InvalidateLocked(w, nullptr, true);
    }
    if (!(flags & SWP_NOREDRAW)) InvalidateUncoveredLocked(w, before, was_visible, a);
    a.rect = w->rect;
    a.was_active = s.active == hwnd;
    // Tests the style after the show and hide step, so a window shown by this very call is
    // activated and one it hid is not.
    activate = a.top_level && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE);
  }
  if (a.hidden && a.top_level && a.was_active) {
    Deactivate(a);
  } else if (activate) {
    ActivateWindow(hwnd, WA_ACTIVE);
  }
  // SWP_FRAMECHANGED forces the recalculation at an unchanged size, which a caller needs after
  // changing frame styles.
  if (a.sized || a.frame_changed) platform::nc::RecalcClientArea(hwnd, false);
  if (a.Changed()) {
    SendPositionChanged(a);
    if (a.top_level) platform::NotifyTopLevelChanged(hwnd);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // The null predecessor equals HWND_TOP but has no effect, because SWP_NOZORDER skips the
  // reordering.
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL IsWindowVisible(HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  // An unknown handle answers FALSE and leaves the last error untouched, here and in the two
  // queries below.
  return w && IsVisibleLocked(w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

}  // namespace win
