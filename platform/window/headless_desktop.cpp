/*
 * Empties the shared window-manager state in place between tests and takes snapshots of it.
 * ResetDesktop removes windows first, then what they refer to, then sets the new screen format,
 * all under one hold of the kernel lock; the tray and the message boxes are reset outside it. The
 * window queries take the same lock and return copies, which stay readable afterwards but may be
 * out of date.
 */
#include "platform/window/headless_desktop.h"
#include "platform/window/notify_icons.h"

#include <algorithm>
#include <iterator>

#include "platform/gdi/display_modes.h"
#include "platform/window/desktop_frame.h"
#include "platform/window/message_box.h"
#include "platform/window/wm_state.h"

namespace platform::headless {
namespace {

using namespace wm;

// Depth first: a window's whole subtree comes before its next sibling.
void Collect(const WindowRecord* parent, std::vector<win::HWND>& out) {
  for (const WindowRecord* w : parent->children) {
    out.push_back(w->hwnd);
    Collect(w, out);
  }
}

}  // namespace

void ResetDesktop(int width, int height, int bits_per_pixel) {
  tray::Reset();
  {
    KernelLock lock(KernelMutex());
    // The loop below takes the front child anew each time, because a removal changes the list it
    // walks.
    State& s = TheState();
    while (!s.desktop->children.empty()) RemoveWindowLocked(s.desktop->children.front());
    // Cleared only after the windows, whose records point to their class.
    s.classes.clear();
    // The queues themselves stay, only their contents go, so a thread's queue remains in place
    // across a reset.
    for (auto& [id, queue] : s.queues) {
      // Pending sends are completed with result 0 before their list is emptied.
      for (auto& sent : queue->incoming) FinishSentLocked(*sent, 0);
      queue->incoming.clear();
      queue->posted.clear();
      queue->input.clear();
      queue->timers.clear();
      queue->quit_posted = false;
      std::fill(std::begin(queue->key_state), std::end(queue->key_state), 0);
    }
    s.active = nullptr;
    s.focus = nullptr;
    s.capture = nullptr;
    EraseDcsLocked(s, [](const DcRecord&) { return true; });
    FreeDesktopFrameLocked();
    gdi::SetScreenFormat(width, height, bits_per_pixel);
    s.desktop->rect = {0, 0, width, height};
    s.cursor = {0, 0};
    ResetInputStateLocked();
  }
  SetMessageBoxSink(nullptr);
  ClearMessageBoxes();
  wm::SetMessageLogging(false);
}

MessageDelivery CurrentDelivery() { return wm::CurrentDelivery(); }

void StartMessageLog() { wm::SetMessageLogging(true); }
std::vector<LoggedMessage> TakeMessageLog() { return wm::TakeLoggedMessages(); }
void StopMessageLog() { wm::SetMessageLogging(false); }

bool DescribeWindow(win::HWND hwnd, WindowDescription* d) {
  KernelLock lock(KernelMutex());
  const WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || !d) return false;
  // The window rectangle keeps the size of rect but starts at this origin: a 100 x 50 window at
  // (310, 220) gives {310, 220, 410, 270}.
  win::POINT origin = WindowOriginOnScreenLocked(w);
  *d = {w->hwnd,
        w->window_class ? w->window_class->name : std::string(),
        w->text,
        w->style,
        w->ex_style,
        {origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
         origin.y + (w->rect.bottom - w->rect.top)},
        ClientRectLocked(w),
        IsVisibleLocked(w),
        (w->parent && !w->parent->IsDesktop()) ? w->parent->hwnd : nullptr,
        w->owner ? w->owner->hwnd : nullptr,
        w->thread_id};
  return true;
}

std::vector<win::HWND> AllWindows() {
  KernelLock lock(KernelMutex());
  std::vector<win::HWND> out;
  // The walk starts at the desktop's children, so the desktop itself is not in the result.
  Collect(TheState().desktop, out);
  return out;
}

}  // namespace platform::headless
