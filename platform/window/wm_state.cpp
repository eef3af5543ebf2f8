/*
 * Holds the window manager's one shared state and the operations on it: lookup of windows, queues
 * and classes, the window tree and its Z order, client geometry, invalidation and removal. The
 * windows map owns the records, while parent, owner and child links are plain pointers into it, so
 * removal must clear links before it frees records. Each thread also remembers its last found
 * window and its queue; a change counter tells when the remembered window is out of date.
 * Invalidation just records what is dirty and wakes the window's thread, and NeedsPaintLocked
 * later decides whether to paint.
 */
#include "platform/window/wm_state.h"

#include <algorithm>
#include <mutex>

#include "platform/gdi/device_context.h"
#include "platform/gdi/display_modes.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/window/back_store.h"
#include "platform/window/desktop_backend.h"
#include "platform/window/headless_modes.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window_styles.h"

namespace platform::wm {
namespace {

// Ignores case for ASCII letters only. The final length test rejects a mere prefix: "Edit" against
// "EDI" stops with i at 3 while the size is 4.
bool SameClassName(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; b[i]; ++i) {
    if (i >= a.size()) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size();
}

// Runs inside the initialiser of TheState, so it must work on s and never call TheState itself.
// The desktop takes the first handle, 0x10010, and the next window gets 0x10012. Its parent stays
// null, which is what IsDesktop tests.
State* MakeState() {
  auto* s = new State;
  auto desktop_class = std::make_shared<ClassRecord>();
  desktop_class->name = "#32769";
  auto desktop = std::make_unique<WindowRecord>();
  desktop->hwnd = reinterpret_cast<win::HWND>(s->next_hwnd);
  s->next_hwnd += 2;
  desktop->window_class = desktop_class;
  desktop->style = win::WS_POPUP | win::WS_VISIBLE | win::WS_CLIPCHILDREN;
  desktop->rect = {0, 0, ScreenWidth(), ScreenHeight()};
  // The plain pointer is taken before the map takes over ownership and leaves the local pointer
  // empty.
  s->desktop = desktop.get();
  s->windows.emplace(desktop->hwnd, std::move(desktop));
  return s;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not meet: 0 to 10 and
// 10 to 20 give left 10 and right 10, which is empty. On false, out is left as it was.
bool Intersect(const win::RECT& a, const win::RECT& b, win::RECT* out) {
  win::RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

void ThreadEnded(win::DWORD thread_id) { RetireThreadQueue(thread_id); }

void CollectVictims(WindowRecord* window, std::vector<WindowRecord*>& victims) {
  // A window can be reached both as a child and as an owned window; this test keeps it from being
  // listed twice and ends the recursion.
  if (std::find(victims.begin(), victims.end(), window) != victims.end()) return;
  victims.push_back(window);
  for (WindowRecord* child : window->children) CollectVictims(child, victims);
  for (auto& [hwnd, other] : TheState().windows) {
    if (other->owner == window) CollectVictims(other.get(), victims);
  }
}

}  // namespace

int ScreenWidth() { return gdi::ScreenFormat().width; }
int ScreenHeight() { return gdi::ScreenFormat().height; }

void EndDcLocked(win::HDC dc) { gdi::DestroyLayerDC(dc); }

State& TheState() {
  // Never destroyed: threads may still end, and retire their windows, during static destruction.
  static State* state = [] {
    State* made = MakeState();
    InstallHeadlessDisplayModes();
    return made;
  }();
  return *state;
}

namespace {
thread_local RecentWindow t_recent_window;
}  // namespace
thread_local ThreadQueue* t_queue = nullptr;  // see CurrentQueueLocked

const RecentWindow* RecentWindowFor(win::HWND hwnd) {
  const RecentWindow& r = t_recent_window;
  // The null test matters because a fresh entry has a null handle and a count of 0, which would
  // otherwise match. The acquire load pairs with the release in NoteWindowChangeLocked.
  if (hwnd != r.hwnd || !hwnd || r.changes != g_window_changes.load(std::memory_order_acquire)) return nullptr;
  return &r;
}

WindowRecord* FindWindowLocked(win::HWND hwnd) {
  if (const RecentWindow* r = RecentWindowFor(hwnd)) return r->record;
  if (!hwnd) return nullptr;
  auto& windows = TheState().windows;
  auto it = windows.find(hwnd);
  if (it == windows.end()) return nullptr;
  WindowRecord* w = it->second.get();
  // Failed lookups are not remembered. A relaxed load is enough here, as the counter is written
  // under the lock that the caller holds.
  t_recent_window = {hwnd,
                     g_window_changes.load(std::memory_order_relaxed),
                     w,
                     w->proc,
                     t_queue && w->queue.get() == t_queue,
                     w->IsDesktop()};
  return w;
}

std::shared_ptr<ThreadQueue> CurrentQueueLocked() {
  // Each thread keeps its own queue at hand (a plain pointer: it is cleared when the queue
  // retires, and nothing runs at thread exit to destroy it before the exit hooks).
  if (t_queue) return t_queue->shared_from_this();
  static std::once_flag hook_added;
  std::call_once(hook_added, [] { AddThreadExitHook(&ThreadEnded); });
  auto thread = CurrentThreadRecordShared();
  auto& queues = TheState().queues;
  auto it = queues.find(thread->id());
  // The map owns the queue and t_queue merely points at it, so a queue already listed for this
  // thread is taken up again instead of being replaced.
  if (it != queues.end()) {
    t_queue = it->second.get();
    return it->second;
  }
  auto queue = std::make_shared<ThreadQueue>(thread);
  queues.emplace(thread->id(), queue);
  t_queue = queue.get();
  return queue;
}

// On the slow path the returned share is dropped at once; the reference stays valid because the
// queues map holds another.
ThreadQueue& CurrentQueueRefLocked() { return t_queue ? *t_queue : *CurrentQueueLocked(); }

std::shared_ptr<ThreadQueue> QueueOfLocked(win::DWORD thread_id) {
  auto& queues = TheState().queues;
  auto it = queues.find(thread_id);
  return it == queues.end() ? nullptr : it->second;
}

std::shared_ptr<const ClassRecord> FindClassLocked(const win::CHAR* name_or_atom) {
  if (!name_or_atom) return nullptr;
  for (const auto& c : TheState().classes) {
    // An atom arrives as a small integer in the pointer, so this must be decided before
    // SameClassName reads through it.
    if (win::IS_INTATOM(name_or_atom)
            ? c->atom == static_cast<win::ATOM>(reinterpret_cast<std::uintptr_t>(name_or_atom))
            : SameClassName(c->name, name_or_atom)) {
      return c;
    }
  }
  return nullptr;
}

// Climbs until the parent is the desktop. The desktop itself and null come back unchanged.
WindowRecord* TopLevelOf(WindowRecord* window) {
  while (window && window->parent && !window->parent->IsDesktop()) window = window->parent;
  return window;
}

bool IsInSubtree(const WindowRecord* window, const WindowRecord* root) {
  for (; window; window = window->parent) {
    if (window == root) return true;
  }
  return false;
}

bool IsVisibleLocked(const WindowRecord* window) {
  for (; window && !window->IsDesktop(); window = window->parent) {
    if (!(window->style & win::WS_VISIBLE)) return false;
  }
  return window != nullptr;
}

// Takes the window out of its parent's list but leaves its parent pointer set; LinkAt overwrites
// that pointer when the window is placed again.
void Unlink(WindowRecord* window) {
  if (!window->parent) return;
  auto& siblings = window->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
}

// Relies on topmost windows standing first among the desktop's children: with two of them ahead of
// the rest, an ordinary window goes to index 2 and a topmost one to 0. Children of other windows
// form a single band.
std::size_t TopOfBand(const WindowRecord* parent, bool topmost) {
  if (topmost || !parent->IsDesktop()) return 0;
  std::size_t index = 0;
  while (index < parent->children.size() &&
         (parent->children[index]->ex_style & win::WS_EX_TOPMOST)) {
    ++index;
  }
  return index;
}

// An index past the end means the bottom of the Z order. The window must already be unlinked, or
// it would stay in its old list as well.
void LinkAt(WindowRecord* parent, WindowRecord* window, std::size_t index) {
  index = std::min(index, parent->children.size());
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(index), window);
  window->parent = parent;
}

// With siblings A, W, B, P, where W owns B and B owns P, raising for W gives A, B, P, W. Owned
// windows already above W stay where they are.
void RaiseOwnedLocked(WindowRecord* owner) {
  if (!owner->parent || !owner->parent->IsDesktop()) return;
  auto& siblings = owner->parent->children;  // topmost first
  auto owned_by = [owner](const WindowRecord* w) {
    for (const WindowRecord* o = w->owner; o; o = o->owner) {
      if (o == owner) return true;
    }
    return false;
  };
  auto at = std::find(siblings.begin(), siblings.end(), owner);
  if (at == siblings.end()) return;
  // The owned windows below the owner, in their order, go just above it (in their own band).
  std::vector<WindowRecord*> below;
  for (auto it = at + 1; it != siblings.end(); ++it) {
    if (owned_by(*it) && ((*it)->ex_style & win::WS_EX_TOPMOST) == (owner->ex_style & win::WS_EX_TOPMOST)) {
      below.push_back(*it);
    }
  }
  for (WindowRecord* w : below) Unlink(w);
  // Unlinking erased elements from this same vector, so the earlier iterator can no longer be
  // used.
  at = std::find(siblings.begin(), siblings.end(), owner);
  siblings.insert(at, below.begin(), below.end());
}

// One frame kind is chosen, the widest style first, and the edge styles add to it. A captioned
// window without a sizing frame gets the dialog frame, since WS_CAPTION includes WS_DLGFRAME.
Insets FrameInsets(win::DWORD style, win::DWORD ex_style, bool has_menu) {
  using namespace metrics;
  int frame = 0;
  if (style & win::WS_THICKFRAME) {
    frame = kSizingFrame;
  } else if ((style & win::WS_DLGFRAME) || (ex_style & win::WS_EX_DLGMODALFRAME)) {
    frame = kDialogFrame;
  } else if (style & win::WS_BORDER) {
    frame = kBorder;
  }
  if (ex_style & win::WS_EX_CLIENTEDGE) frame += kEdge;
  if (ex_style & win::WS_EX_STATICEDGE) frame += kBorder;
  Insets in{frame, frame, frame, frame};
  if ((style & win::WS_CAPTION) == win::WS_CAPTION) {
    in.top += (ex_style & win::WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
  }
  if (has_menu) in.top += kMenuBar;
  return in;
}

Insets ClientInsetsLocked(const WindowRecord* window) {
  if (window->IsDesktop()) return {0, 0, 0, 0};
  // Insets answered by WM_NCCALCSIZE replace the whole calculation, so menu and scroll bars are
  // not added to them.
  if (window->has_client_insets) {
    const int* c = window->client_insets;
    return {c[0], c[1], c[2], c[3]};
  }
  bool has_menu = window->menu && !(window->style & win::WS_CHILD);
  Insets in = FrameInsets(window->style, window->ex_style, has_menu);
  if (window->style & win::WS_VSCROLL) in.right += metrics::kScrollBar;
  if (window->style & win::WS_HSCROLL) in.bottom += metrics::kScrollBar;
  return in;
}

win::RECT ClientRectLocked(const WindowRecord* window) {
  if (window->style & win::WS_MINIMIZE) return {0, 0, 0, 0};
  Insets in = ClientInsetsLocked(window);
  int width = window->rect.right - window->rect.left - in.left - in.right;
  int height = window->rect.bottom - window->rect.top - in.top - in.bottom;
  // A window smaller than its frame gets an empty client area rather than a negative one: width
  // 100 with insets of 60 on both sides gives -20, held at 0.
  return {0, 0, std::max(width, 0), std::max(height, 0)};
}

// Climbs the tree together with ClientOriginOnScreenLocked. A child at 10, 10 in a top-level
// window at 100, 50 with insets of 4 left and 23 top lands at 114, 83. The desktop is answered
// first because it has no parent to follow.
win::POINT WindowOriginOnScreenLocked(const WindowRecord* window) {
  if (window->IsDesktop()) return {0, 0};
  win::POINT base = window->parent->IsDesktop() ? win::POINT{0, 0}
                                                : ClientOriginOnScreenLocked(window->parent);
  return {base.x + window->rect.left, base.y + window->rect.top};
}

win::POINT ClientOriginOnScreenLocked(const WindowRecord* window) {
  win::POINT origin = WindowOriginOnScreenLocked(window);
  Insets in = ClientInsetsLocked(window);
  return {origin.x + in.left, origin.y + in.top};
}

win::POINT ClientOriginInParentLocked(const WindowRecord* window) {
  Insets in = ClientInsetsLocked(window);
  return {window->rect.left + in.left, window->rect.top + in.top};
}

void InvalidateLocked(WindowRecord* window, const win::RECT* rect, bool erase) {
  win::RECT client = ClientRectLocked(window);
  win::RECT area;
  // An area wholly outside the client rectangle changes nothing: no update, no erase request and
  // no wake.
  if (!Intersect(rect ? *rect : client, client, &area)) return;
  // One bounding rectangle is kept, not a region: adding 90, 90, 100, 100 to 0, 0, 10, 10 makes
  // the whole 0, 0, 100, 100 dirty.
  if (window->has_update) {
    window->update = {std::min(window->update.left, area.left), std::min(window->update.top, area.top),
                      std::max(window->update.right, area.right),
                      std::max(window->update.bottom, area.bottom)};
  } else {
    window->update = area;
    window->has_update = true;
  }
  // Once an erase is asked for, later calls without one do not cancel it.
  window->erase_pending = window->erase_pending || erase;
  if (window->queue) window->queue->thread->Wake();
}

void MarkFrameDirtyLocked(WindowRecord* window) {
  if (window->IsDesktop()) return;
  const Insets in = ClientInsetsLocked(window);
  if (in.left || in.top || in.right || in.bottom) {
    window->frame_dirty = true;
    if (window->queue) window->queue->thread->Wake();
  }
}

// A hidden child is skipped with everything under it; the starting window is not tested for
// visibility.
void InvalidateTreeLocked(WindowRecord* window) {
  InvalidateLocked(window, nullptr, true);
  MarkFrameDirtyLocked(window);
  for (WindowRecord* child : window->children) {
    if (child->style & win::WS_VISIBLE) InvalidateTreeLocked(child);
  }
}

// A hidden or minimised window keeps its dirty marks, so they count again once it can be seen.
bool NeedsPaintLocked(const WindowRecord* window) {
  return (window->has_update || window->frame_dirty) && !(window->style & win::WS_MINIMIZE) && IsVisibleLocked(window);
}

// Works in stages: first each victim's resources are released while all records still exist, then
// the links are cut, then the records are freed. The pointer passed in is dangling afterwards, as
// are those to its children and owned windows.
std::vector<win::HWND> RemoveWindowLocked(WindowRecord* window) {
  State& s = TheState();
  std::vector<WindowRecord*> victims;
  CollectVictims(window, victims);
  std::vector<win::HWND> gone_top_level;
  for (WindowRecord* victim : victims) {
    const win::HWND hwnd = victim->hwnd;
    for (const Property& p : victim->properties) {
      // Only properties set by name hold a reference to their atom; dropping one for the others
      // would upset the atom's count.
      if (p.holds_atom) DeleteAtomLocked(p.atom);
    }
    victim->properties.clear();
    if (ThreadQueue* q = victim->queue.get()) {
      auto& timers = q->timers;
      timers.erase(std::remove_if(timers.begin(), timers.end(),
                                  [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                   timers.end());
      auto for_window = [hwnd](const win::MSG& m) { return m.hwnd == hwnd; };
      q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), for_window), q->posted.end());
      q->input.erase(std::remove_if(q->input.begin(), q->input.end(), for_window), q->input.end());
      for (auto it = q->incoming.begin(); it != q->incoming.end();) {
        if ((*it)->hwnd == hwnd) {
          // Completed with 0 before it leaves the queue, so that a sender waiting for the answer
          // is released.
          FinishSentLocked(**it, 0);
          it = q->incoming.erase(it);
        } else {
          ++it;
        }
      }
    }
    EraseDcsLocked(s, [hwnd](const DcRecord& r) { return r.window == hwnd; });
    FreeStoreLocked(victim);
    if (s.active == hwnd) s.active = nullptr;
    if (s.focus == hwnd) s.focus = nullptr;
    if (s.capture == hwnd) s.capture = nullptr;
    if (victim->region) win::DeleteObject(victim->region);
    victim->region = nullptr;
    if (victim->IsTopLevel()) gone_top_level.push_back(hwnd);
  }
  // All victims are unlinked before any is freed, because Unlink writes to the parent's list and
  // the parent may be a victim too.
  for (WindowRecord* victim : victims) Unlink(victim);
  // Counted before the records go, so a thread's remembered pointer to one of them no longer
  // passes RecentWindowFor.
  NoteWindowChangeLocked();
  for (WindowRecord* victim : victims) s.windows.erase(victim->hwnd);
  return gone_top_level;
}

void RetireThreadQueue(win::DWORD thread_id) {
  std::vector<win::HWND> gone;
  // Handles are collected rather than record pointers, since the lock is released before the
  // notifications and records may go meanwhile.
  std::vector<win::HWND> going;
  {
    KernelLock lock(KernelMutex());
    for (const WindowRecord* top : TheState().desktop->children) {
      if (top->thread_id == thread_id) going.push_back(top->hwnd);
    }
  }
  for (win::HWND hwnd : going) NotifyTopLevelDestroying(hwnd);
  {
    KernelLock lock(KernelMutex());
    State& s = TheState();
    // The search starts afresh after each removal, because one call can erase several entries,
    // among them owned windows of other threads, and leave an iterator invalid.
    for (;;) {
      auto it = std::find_if(s.windows.begin(), s.windows.end(), [thread_id](const auto& entry) {
        return !entry.second->IsDesktop() && entry.second->thread_id == thread_id;
      });
      if (it == s.windows.end()) break;
      auto removed = RemoveWindowLocked(it->second.get());
      gone.insert(gone.end(), removed.begin(), removed.end());
    }
    if (auto queue = QueueOfLocked(thread_id)) {
      // Answers whatever is still waiting in the queue once its windows are gone.
      for (auto& sent : queue->incoming) FinishSentLocked(*sent, 0);
      queue->incoming.clear();
      // Cleared before the map gives up its share, so the plain pointer does not outlive the
      // queue.
      if (t_queue == queue.get()) t_queue = nullptr;
      s.queues.erase(thread_id);
    }
  }
  for (win::HWND hwnd : gone) NotifyTopLevelDestroyed(hwnd);
}

void FinishSentLocked(SentMessage& sent, win::LRESULT result) {
  sent.result = result;
  sent.done = true;
  // Notifications have no sender to wake, and a sender that left by an exception no longer waits.
  if (sent.sender && !sent.sender_gone) sent.sender->Wake();
}

}  // namespace platform::wm
