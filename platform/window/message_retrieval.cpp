/*
 * Picks a thread's next message by trying its sources in a fixed order, and tells what is waiting
 * and when the next timer falls due. RetrieveLocked handles the sent messages first, then returns
 * the first match among posted messages, input, the quit flag, paint and timers. Paint has no
 * stored entry: it is found by walking the window tree on each call. The status functions use the
 * same filter helpers but change nothing in the queue.
 */
#include "platform/window/message_retrieval.h"

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/window/send_message.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform::wm {
namespace {

bool InRange(const MessageFilter& f, win::UINT message) {
  // Only 0 to 0 is special; a range such as 5 to 0 matches nothing.
  return (f.first == 0 && f.last == 0) || (message >= f.first && message <= f.last);
}

bool ForWindow(const MessageFilter& f, win::HWND hwnd) {
  if (!f.hwnd) return true;
  if (f.hwnd == kThreadMessagesOnly) return hwnd == nullptr;
  return hwnd == f.hwnd;
}

bool Takes(const MessageFilter& f, const win::MSG& m) {
  return ForWindow(f, m.hwnd) && InRange(f, m.message);
}

bool IsKeyMessage(win::UINT m) { return m >= win::WM_KEYDOWN && m <= win::WM_SYSCHAR; }

win::DWORD InputKind(win::UINT m) {
  if (IsKeyMessage(m)) return win::QS_KEY;
  if (m == win::WM_MOUSEMOVE) return win::QS_MOUSEMOVE;
  return win::QS_MOUSEBUTTON;
}

// Keeps the thread's view of the keys in step with the input it has read.
void TrackKeys(ThreadQueue& queue, const win::MSG& m) {
  // Runs only for input that is being removed, so a peek leaves the key state alone. Character
  // messages match neither test.
  win::BYTE key = static_cast<win::BYTE>(m.wParam);
  if (m.message == win::WM_KEYDOWN || m.message == win::WM_SYSKEYDOWN) queue.key_state[key] = 0x80;
  if (m.message == win::WM_KEYUP || m.message == win::WM_SYSKEYUP) queue.key_state[key] = 0;
}

// Searches depth first, a window before its own children. A hidden window is skipped with its
// whole subtree, while a window of another thread is only passed through, since its descendants
// may belong to this thread. The two passes apply among siblings, so an opaque window's subtree is
// searched before a transparent sibling.
const WindowRecord* FindPaint(const WindowRecord* parent, win::DWORD thread_id,
                              const MessageFilter& f) {
  // Transparent windows paint after their siblings, so they show over them.
  for (const bool transparent : {false, true}) {
    for (const WindowRecord* w : parent->children) {
      if (!(w->style & win::WS_VISIBLE) || ((w->ex_style & win::WS_EX_TRANSPARENT) != 0) != transparent) continue;
      if (w->thread_id == thread_id && NeedsPaintLocked(w) && ForWindow(f, w->hwnd)) return w;
      if (const WindowRecord* inner = FindPaint(w, thread_id, f)) return inner;
    }
  }
  return nullptr;
}

const WindowRecord* PaintWindowLocked(const ThreadQueue& queue, const MessageFilter& f) {
  if (!InRange(f, win::WM_PAINT) || f.hwnd == kThreadMessagesOnly) return nullptr;
  return FindPaint(TheState().desktop, queue.thread_id(), f);
}

bool TimerTaken(const MessageFilter& f, const Timer& t) {
  return InRange(f, win::WM_TIMER) && ForWindow(f, t.hwnd);
}

Timer* DueTimer(ThreadQueue& queue, const MessageFilter& f, std::uint64_t now) {
  Timer* due = nullptr;
  for (Timer& t : queue.timers) {
    // The longest overdue timer wins, so a short period cannot crowd out the others; on a tie the
    // earlier entry stays.
    if (t.due <= now && TimerTaken(f, t) && (!due || t.due < due->due)) due = &t;
  }
  return due;
}

}  // namespace

bool RetrieveLocked(KernelLock& lock, ThreadQueue& queue, const MessageFilter& f, bool remove,
                    win::MSG* msg) {
  while (!queue.incoming.empty()) DeliverOneSentLocked(lock, queue);

  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Takes(f, *it)) continue;
    *msg = *it;
    if (remove) {
      if (it == queue.posted.begin()) queue.posted.pop_front();
      else queue.posted.erase(it);
    }
    return true;
  }
  for (auto it = queue.input.begin(); it != queue.input.end(); ++it) {
    if (!Takes(f, *it)) continue;
    *msg = *it;
    if (remove) {
      TrackKeys(queue, *it);
      if (it == queue.input.begin()) queue.input.pop_front();
      else queue.input.erase(it);
    }
    return true;
  }
  const std::uint64_t now = NowMs();
  const win::POINT cursor = TheState().cursor;
  // A filter for one window does not see the quit flag, which then stays set for a later call. A
  // peek leaves it set too.
  if (queue.quit_posted && (!f.hwnd || f.hwnd == kThreadMessagesOnly) && InRange(f, win::WM_QUIT)) {
    *msg = {nullptr, win::WM_QUIT, static_cast<win::WPARAM>(queue.quit_code), 0,
            static_cast<win::DWORD>(now), cursor};
    if (remove) queue.quit_posted = false;
    return true;
  }
  if (const WindowRecord* w = PaintWindowLocked(queue, f)) {
    *msg = {w->hwnd, win::WM_PAINT, 0, 0, static_cast<win::DWORD>(now), cursor};
    return true;
  }
  // Taking a timer restarts its period from now: due at 100 with a period of 50 and read at 260,
  // it is next due at 310. A peek leaves it due, so the next call finds it again.
  if (Timer* t = DueTimer(queue, f, now)) {
    *msg = {t->hwnd, win::WM_TIMER, t->id, reinterpret_cast<win::LPARAM>(t->proc),
            static_cast<win::DWORD>(now), cursor};
    // Periods missed while the thread was busy fold into this one message.
    if (remove) t->due = now + t->period;
    return true;
  }
  return false;
}

win::DWORD QueueStatusLocked(const ThreadQueue& queue, const MessageFilter& f) {
  win::DWORD bits = 0;
  if (!queue.incoming.empty()) bits |= win::QS_SENDMESSAGE;
  // The quit flag has no QS_ bit of its own here and is reported as a posted message.
  if (queue.quit_posted ||
      std::any_of(queue.posted.begin(), queue.posted.end(),
                  [&](const win::MSG& m) { return Takes(f, m); })) {
    bits |= win::QS_POSTMESSAGE;
  }
  for (const win::MSG& m : queue.input) {
    if (Takes(f, m)) bits |= InputKind(m.message);
  }
  if (PaintWindowLocked(queue, f)) bits |= win::QS_PAINT;
  const std::uint64_t now = NowMs();
  for (const Timer& t : queue.timers) {
    if (t.due <= now && TimerTaken(f, t)) bits |= win::QS_TIMER;
  }
  return bits;
}

std::uint64_t NextTimerDueLocked(const ThreadQueue& queue, const MessageFilter& f) {
  // A timer already overdue counts too, so the answer can lie in the past.
  std::uint64_t next = kNoDeadline;
  for (const Timer& t : queue.timers) {
    if (TimerTaken(f, t)) next = std::min(next, t.due);
  }
  return next;
}

}  // namespace platform::wm
