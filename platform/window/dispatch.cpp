#include "platform/window/dispatch.h"

#include <algorithm>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/system/keyboard_layout.h"
#include "platform/window/input_injection.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_procedure_call.h"
#include "platform/window/wm_state.h"

namespace win {
namespace {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::wm;

}  // namespace

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    const DWORD self = platform::CurrentThreadRecord().id();
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool known = false;
    {
      KernelLock lock(KernelMutex());
      if (auto queue = QueueOfLocked(self)) {
        known = std::any_of(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) {
          return t.proc == proc && t.hwnd == msg->hwnd && t.id == msg->wParam;
        });
      }
    }
    // Only a live timer's own procedure is called, never an address taken from a posted message.
    if (known) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  // The window that GetMessage or PeekMessage has just found for this message, while no window
  // has gone and no procedure has changed since; otherwise it is looked up again.
  if (const RecentWindow* recent = RecentWindowFor(msg->hwnd)) {
    if (recent->desktop || !recent->mine) return 0;
    proc = recent->proc;
  } else {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(msg->hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->IsDesktop() || w->thread_id != CurrentQueueRefLocked().thread_id()) return 0;
    proc = w->proc;
  }
  return CallWindowProcedure(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam,
                             platform::MessageDelivery::kPosted);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  const UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  KernelLock lock(KernelMutex());
  auto queue = CurrentQueueLocked();
  const UINT character = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  const bool shift = queue->key_state[VK_SHIFT] & 0x80;
  const bool control = queue->key_state[VK_CONTROL] & 0x80;
  // A key-down that came with the text the keyboard typed types that text, and only that; with
  // Ctrl and Alt both held (AltGr) the text is typed text, not a system character.
  std::string text;
  if (platform::wm::TakeKeyTextLocked(*msg, &text)) {
    const UINT typed = control ? WM_CHAR : character;
    for (auto byte = text.rbegin(); byte != text.rend(); ++byte) {
      queue->posted.push_front({msg->hwnd, typed, static_cast<WPARAM>(static_cast<unsigned char>(*byte)), msg->lParam,
                                msg->time, msg->pt});
    }
    if (!text.empty()) queue->thread->Wake();
    return TRUE;
  }
  CHAR c = platform::CharacterOfKey(static_cast<BYTE>(msg->wParam), shift, control);
  if (c) {
    queue->posted.push_front({msg->hwnd, character, static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam,
                              msg->time, msg->pt});
    queue->thread->Wake();
  }
  return TRUE;
}

}  // namespace win
