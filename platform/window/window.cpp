/*
 * Creates windows and answers questions about their records, which live in one shared state
 * guarded by the kernel lock. CreateWindowEx builds and links a record under the lock, then
 * releases it to send the creation messages, so every handler may change or destroy the window and
 * the handle is looked up again afterwards. A guard removes the record if creation stops halfway.
 * The remaining functions read or replace single fields of a record, and the 32-bit accessors go
 * through the pointer-sized ones.
 */
#include "platform/window/window.h"

#include <algorithm>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/non_client.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_procedure_call.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using platform::wm::FindWindowLocked;
using platform::wm::State;
using platform::wm::TheState;
using platform::wm::WindowRecord;

// Removes a window whose creation did not finish: a refusal, or an exception out of a creation
// message.
class CreationGuard {
 public:
  explicit CreationGuard(HWND hwnd) : hwnd_(hwnd) {}
  // Does nothing after Release. If the window was already destroyed, the lookup fails and nothing
  // is removed. The notifications run after the lock is released, on handles copied out while it
  // was held.
  ~CreationGuard() {
    if (!hwnd_) return;
    std::vector<HWND> gone;
    {
      KernelLock lock(KernelMutex());
      if (WindowRecord* w = FindWindowLocked(hwnd_)) gone = platform::wm::RemoveWindowLocked(w);
    }
    for (HWND hwnd : gone) platform::NotifyTopLevelDestroyed(hwnd);
  }
  void Release() { hwnd_ = nullptr; }
  CreationGuard(const CreationGuard&) = delete;
  CreationGuard& operator=(const CreationGuard&) = delete;

 private:
  HWND hwnd_;
};

// The caller must hold the kernel lock and keep it for as long as it uses the returned pointer.
WindowRecord* FindUsable(HWND hwnd) {
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

}  // namespace

HWND CreateWindowEx(DWORD ex_style, const CHAR* class_name, const CHAR* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
  HWND hwnd = nullptr;
  bool top_level = false;
  {
    KernelLock lock(KernelMutex());
    State& s = TheState();
    auto window_class = platform::wm::FindClassLocked(class_name);
    if (!window_class) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    WindowRecord* parent_record = nullptr;
    if (parent) {
      parent_record = FindWindowLocked(parent);
      if (!parent_record || parent_record->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // Naming the desktop as parent is the same as having no parent record. The raw parent
      // argument still tells the two cases apart for the check below.
      if (parent_record->IsDesktop()) parent_record = nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    // This tests the argument, not parent_record, so a WS_CHILD window placed directly on the
    // desktop is accepted.
    if (child && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto queue = platform::wm::CurrentQueueLocked();
    auto record = std::make_unique<WindowRecord>();
    record->hwnd = reinterpret_cast<HWND>(s.next_hwnd);
    s.next_hwnd += 2;
    record->window_class = window_class;
    record->thread_id = queue->thread_id();
    record->queue = queue;
    record->proc = window_class->proc;
    // The three state bits are held back from the record. The caller's style keeps them, and the
    // end of this function uses them to choose how to show the window.
    DWORD stored = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (!child || !parent_record) {
      stored |= WS_CLIPSIBLINGS;
      if (!(style & WS_POPUP) && !child) stored |= WS_CAPTION;
    }
    record->style = stored;
    record->ex_style = ex_style;
    record->instance = instance;
    record->text = window_name ? window_name : "";
    // The menu argument has two meanings: for a child window it carries the numeric id, otherwise
    // a menu handle.
    if (child) {
      record->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      record->menu = menu;
      // Ownership is between top-level windows, so a parent that is itself a child is replaced by
      // the top-level window above it.
      if (parent_record) record->owner = platform::wm::TopLevelOf(parent_record);
    }
    // The first value of each pair decides for both, and the y or height given with CW_USEDEFAULT
    // is ignored. On a 1024 by 768 screen a default top-level window measures 768 by 576; a
    // default child is empty.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = child ? 0 : platform::wm::ScreenWidth() * 3 / 4;
      height = child ? 0 : platform::wm::ScreenHeight() * 3 / 4;
    }
    // Negative sizes become zero, so the rectangle never has its right edge left of its left edge.
    width = std::max(width, 0);
    height = std::max(height, 0);
    record->rect = {x, y, x + width, y + height};
    record->normal_rect = record->rect;
    WindowRecord* container = (child && parent_record) ? parent_record : s.desktop;
    // The front of a children list is the top of the Z order. Windows on the desktop enter at the
    // top of their topmost or ordinary band, while children of other windows are appended at the
    // bottom.
    if (container->IsDesktop()) {
      platform::wm::LinkAt(container, record.get(),
                           platform::wm::TopOfBand(container, (ex_style & WS_EX_TOPMOST) != 0));
    } else {
      platform::wm::LinkAt(container, record.get(), container->children.size());
    }
    // Both values must be read before the record is moved into the table on the next lines.
    top_level = record->IsTopLevel();
    hwnd = record->hwnd;
    s.windows.emplace(hwnd, std::move(record));
  }

  // From here on the window is visible to other code, so each early return and each exception has
  // to take it out again.
  CreationGuard guard(hwnd);
  // The handlers see the resolved position and size but the caller's full style, including
  // WS_VISIBLE. The record is already filled in, so changes a handler makes to this structure are
  // not read back.
  CREATESTRUCT cs{param,  instance, menu,  parent,      height,     width,
                  y,      x,        LONG(style), window_name, class_name, ex_style};
  // A refusal at this stage is followed by WM_NCDESTROY alone. WM_DESTROY is not sent, and the
  // guard removes the record on return.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  platform::nc::RecalcClientArea(hwnd, true);
  if (!IsWindow(hwnd)) return nullptr;
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  LPARAM size = 0, origin = 0;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) return nullptr;
    RECT client = platform::wm::ClientRectLocked(w);
    POINT at = platform::wm::ClientOriginInParentLocked(w);
    // The first value goes into the low word and the second into the high word: a client area of
    // 640 by 480 travels as 0x01E00280.
    size = MAKELPARAM(client.right, client.bottom);
    origin = MAKELPARAM(at.x, at.y);
  }
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, size);
  SendMessage(hwnd, WM_MOVE, 0, origin);
  if (!IsWindow(hwnd)) return nullptr;
  // Creation now counts as complete. An exception while the window is being shown no longer
  // removes it.
  guard.Release();
  if (top_level) platform::NotifyTopLevelChanged(hwnd);
  if (style & WS_VISIBLE) {
    // When both state bits are given, WS_MAXIMIZE wins over WS_MINIMIZE.
    ShowWindow(hwnd, (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                     : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                             : SW_SHOW);
  }
  // Showing the window can run handlers that destroy it, so the handle is checked a last time.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL IsWindow(HWND hwnd) {
  KernelLock lock(KernelMutex());
  return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindUsable(hwnd);
  if (!w || w->IsDesktop()) return nullptr;
  if (w->style & WS_CHILD) return w->parent->IsDesktop() ? nullptr : w->parent->hwnd;
  if ((w->style & WS_POPUP) && w->owner) return w->owner->hwnd;
  return nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindUsable(hwnd);
  if (!w) return nullptr;
  // Children and owner come first because they need no parent; the desktop has none and can still
  // be asked for its topmost child.
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->hwnd;
  if (relation == GW_OWNER) return w->owner ? w->owner->hwnd : nullptr;
  if (!w->parent) return nullptr;
  const auto& siblings = w->parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), w);
  switch (relation) {
    case GW_HWNDFIRST: return siblings.front()->hwnd;
    case GW_HWNDLAST: return siblings.back()->hwnd;
    // Next means further down in the Z order. At either end the answer is null, which is not
    // reported as an error.
    case GW_HWNDNEXT: return (at + 1 < siblings.end()) ? (*(at + 1))->hwnd : nullptr;
    case GW_HWNDPREV: return at > siblings.begin() ? (*(at - 1))->hwnd : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetDesktopWindow() {
  KernelLock lock(KernelMutex());
  return TheState().desktop->hwnd;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  DWORD thread_id = 0;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindUsable(hwnd);
    if (!w) return 0;
    thread_id = w->thread_id;
  }
  // On failure the caller's variable is left untouched. The id is that of the calling process,
  // whichever thread owns the window.
  if (process_id) *process_id = GetCurrentProcessId();
  return thread_id;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindUsable(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // Unlike GetParent, this answers the owner even when the window lacks WS_POPUP.
    case GWLP_HWNDPARENT: {
      WindowRecord* up = (w->style & WS_CHILD) ? w->parent : w->owner;
      return (up && !up->IsDesktop()) ? reinterpret_cast<LONG_PTR>(up->hwnd) : 0;
    }
    case GWLP_ID: return w->id;
    // The cast to LONG makes the value signed: with a 64-bit LONG_PTR, a style with the top bit
    // set reads back as a negative number. Mask or cast it before comparing.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
    case GWLP_USERDATA: return w->user_data;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

// Zero can be a failure or simply the previous value, so the result alone does not tell them
// apart.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindUsable(hwnd);
  if (!w || w->IsDesktop()) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // The new procedure is stored while the lock is held, and this is the one entry that also
      // reports a window change.
      w->proc = reinterpret_cast<WNDPROC>(value);
      platform::wm::NoteWindowChangeLocked();
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      // Only the stored word changes. No message is sent and nothing is recalculated, so setting
      // WS_VISIBLE here is not the same as calling ShowWindow.
      w->style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      return old;
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = value;
      return old;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
  }
}

namespace {
// Accepts the entries that may be handled as 32 bits; handles and procedures would lose their
// upper half on a 64-bit build.
bool FitsWindowLong(int index) {
  return index == GWL_STYLE || index == GWL_EXSTYLE || index == GWL_ID || index == GWL_USERDATA;
}
}  // namespace

LONG GetWindowLong(HWND hwnd, int index) {
  if (!FitsWindowLong(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (!FitsWindowLong(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // Style bits widen without sign extension, while ids and user data keep their sign, so -1 stored
  // here also reads as -1 through GetWindowLongPtr.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<DWORD>(value)));
  }
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The procedure is called directly on the current thread, without taking the lock; a null
  // procedure answers 0.
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

}  // namespace win
