/*
 * Runs a pair of arrow buttons that step a number between two limits and can mirror it as text in
 * a neighbouring "buddy" window. Mouse presses, a repeat timer and Up or Down keys caught in the
 * subclassed buddy all lead to Step, which rereads the buddy's text, asks the parent, moves the
 * position, rewrites the text and reports a scroll message. The per-window state hangs on a window
 * property from WM_NCCREATE to WM_NCDESTROY. Because the parent and buddy can run their own code
 * during a step, the state must not be touched after Step returns.
 */
#include "platform/controls/updown.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/controls/combobox.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/capture.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/painting.h"
#include "platform/window/scroll_bars.h"
#include "platform/window/send_message.h"
#include "platform/window/timers.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {

// Parses the whole text or fails; value is written only on success, so a caller keeps its old
// number when the text is empty, has stray characters or overflows.
bool ReadBuddyNumber(std::string_view text, int base, int* value) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  std::int64_t v = 0;
  if (base == 16) {
    // The prefix is optional, so "1F" and "0x1F" both give 31, while "0x" alone fails the empty
    // test below. A sign is not accepted in base 16.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return false;
    for (char c : text) {
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      v = v * 16 + digit;
      // Checking after each digit keeps the 64-bit accumulator far from overflow however long the
      // text is.
      if (v > INT32_MAX) return false;
    }
    *value = static_cast<int>(v);
    return true;
  }
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // Commas are skipped without checking the group size: "1,234" gives 1234 and "1,2" gives 12, but
  // "1,,2", ",1" and "1," fail.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',') {
      // A separator only between two digits.
      if (i == 0 || i + 1 == text.size() || text[i - 1] == ',' || text[i + 1] < '0' || text[i + 1] > '9') return false;
      continue;
    }
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // One more than INT32_MAX is let through here because the sign is applied later: "-2147483648"
    // must pass, and the check after the loop then refuses 2147483648 without a minus.
    if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<int>(v);
  return true;
}

// Base 16 shows the low 16 bits as four digits, so 255 gives "0x00FF" and -1 gives "0xFFFF";
// thousands matters in base 10 only.
std::string BuddyText(int position, int base, bool thousands) {
  if (base == 16) {
    static const char kDigits[] = "0123456789ABCDEF";
    const unsigned v = static_cast<unsigned>(position) & 0xFFFFu;
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(v >> shift) & 0xF];
    return text;
  }
  const bool negative = position < 0;
  // Widened before the negation, since the negative of INT32_MIN does not fit in an int.
  std::int64_t v = position;
  if (negative) v = -v;
  std::string digits = std::to_string(v);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: for 1234567 that
    // is at i = 1 (six left) and i = 4 (three left), giving "1,234,567".
    if (thousands && i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return negative ? "-" + text : text;
}

namespace {

using namespace win;

constexpr const char* kStateProperty = "UpDownState";
// On the buddy: the up-down control that steps it with the arrow keys, and the buddy's procedure
// before.
constexpr const char* kBuddyOwnerProperty = "UpDownOwner";
// Also marks a buddy as already subclassed: Hook and Unhook test this property to decide whether
// BuddyProc is in its chain.
constexpr const char* kBuddyProcProperty = "UpDownBuddyProc";
constexpr UINT_PTR kRepeatTimer = 1;

// State of one control, owned by its window property. upper may be smaller than lower, which
// reverses the arrows, so limits are compared through Low and High; pos stays between those two.
struct UpDown {
  int lower = 0, upper = 100, pos = 0;
  int base = 10;
  // Pairs of seconds held and step size, in rising order of seconds.
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  HWND buddy = nullptr;
  int pressed = 0;      // the arrow held: +1 toward the upper limit, -1 toward the lower, 0 none
  bool over = false;    // the cursor is over the arrow held
  bool first_repeat = true;
  DWORD since = 0;      // when the arrow (or arrow key) went down
  // Keeps keyboard repeats apart from the mouse press in pressed; both share since.
  bool key_held = false;
};

UpDown* StateOf(HWND hwnd) { return static_cast<UpDown*>(GetProp(hwnd, kStateProperty)); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Horizontal(HWND hwnd) { return (StyleOf(hwnd) & UDS_HORZ) != 0; }
int Low(const UpDown& u) { return std::min(u.lower, u.upper); }
int High(const UpDown& u) { return std::max(u.lower, u.upper); }

void ShowInBuddy(HWND hwnd, const UpDown& u) {
  if (!u.buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(u.buddy)) return;
  SetWindowTextA(u.buddy, BuddyText(u.pos, u.base, !(StyleOf(hwnd) & UDS_NOTHOUSANDS)).c_str());
}

// The buddy's number when it is one in range; answers whether it was.
bool ReadBuddy(HWND hwnd, UpDown& u) {
  // With no buddy, or one that does not carry the number, pos itself is the truth and counts as
  // good.
  if (!u.buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT)) return true;
  if (!IsWindow(u.buddy)) return false;
  const int length = GetWindowTextLengthA(u.buddy);
  std::string text(static_cast<std::size_t>(std::max(0, length)) + 1, '\0');
  GetWindowTextA(u.buddy, text.data(), static_cast<int>(text.size()));
  // The buffer was sized from a length that may exceed the text actually copied, so it is cut at
  // the first terminator.
  text.resize(std::strlen(text.c_str()));
  int v = 0;
  if (!ReadBuddyNumber(text, u.base, &v)) return false;
  // An out-of-range number is refused, not clamped; pos keeps the last good value.
  if (v < Low(u) || v > High(u)) return false;
  u.pos = v;
  return true;
}

// The last entry whose time has passed wins, so table order matters. With the default table, 1
// second held gives 1, 3 seconds give 5 and 6 seconds give 20. An emptied table steps by 1.
int Increment(const UpDown& u) {
  if (u.accel.empty()) return 1;
  // Unsigned subtraction stays right when the tick count wraps past zero.
  const DWORD held = GetTickCount() - u.since;
  int inc = static_cast<int>(u.accel.front().nInc);
  for (const UDACCEL& a : u.accel) {
    if (static_cast<std::uint64_t>(a.nSec) * 1000 <= held) inc = static_cast<int>(a.nInc);
  }
  return inc;
}

void SendScroll(HWND hwnd, const UpDown& u, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(u.pos)),
              reinterpret_cast<LPARAM>(hwnd));
}

// One step toward the upper (+1) or lower (-1) limit.
void Step(HWND hwnd, UpDown& u, int direction) {
  // Picks up a number typed since the last step. The result is ignored on purpose of continuing:
  // unreadable text leaves pos as it was and the step starts from there.
  ReadBuddy(hwnd, u);
  // With upper 0 and lower 100 the sign is -1, so the arrow toward the upper limit lowers pos.
  const int sign = u.upper >= u.lower ? 1 : -1;
  const int delta = sign * direction * Increment(u);
  HWND parent = GetParent(hwnd);
  if (parent) {
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(hwnd, GWLP_ID));
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = u.pos;
    nm.iDelta = delta;
    // A non-zero answer from the parent cancels the step before anything has changed.
    if (SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0) return;
    // The parent may have destroyed the control while handling the notification, and WM_NCDESTROY
    // frees u; reading it then would be a use after free.
    if (!IsWindow(hwnd) || StateOf(hwnd) != &u) return;
  }
  // Summed in 64 bits so that a position near the int limits cannot overflow. In a range of 0 to
  // 100, 99 plus 5 gives 104: with UDS_WRAP the position becomes 0, otherwise 100. The excess is
  // not carried over.
  const std::int64_t wanted = static_cast<std::int64_t>(u.pos) + delta;
  int next = u.pos;
  if (wanted > High(u)) {
    next = (StyleOf(hwnd) & UDS_WRAP) ? Low(u) : High(u);
  } else if (wanted < Low(u)) {
    next = (StyleOf(hwnd) & UDS_WRAP) ? High(u) : Low(u);
  } else {
    next = static_cast<int>(wanted);
  }
  // At a limit without wrapping nothing moves, so neither the buddy nor the parent hears of it.
  if (next == u.pos) return;
  u.pos = next;
  ShowInBuddy(hwnd, u);
  if (IsWindow(hwnd)) SendScroll(hwnd, u, SB_THUMBPOSITION);
}

// The arrow under a client point: +1 toward the upper limit, -1 toward the lower.
int ArrowAt(HWND hwnd, int x, int y) {
  RECT r{};
  GetClientRect(hwnd, &r);
  if (Horizontal(hwnd)) return x < r.right / 2 ? -1 : 1;
  return y < r.bottom / 2 ? 1 : -1;
}

// Ends a press from whichever event comes first: button release, lost capture or disabling. Later
// calls for the same press return at once, so the parent gets one SB_ENDSCROLL.
void EndPress(HWND hwnd, UpDown& u) {
  if (!u.pressed) return;
  // Cleared before ReleaseCapture, which can bring WM_CAPTURECHANGED straight back into this
  // function.
  u.pressed = 0;
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, TRUE);
  SendScroll(hwnd, u, SB_ENDSCROLL);
}

void Paint(HWND hwnd, const UpDown& u) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  // The arrow looks released while the cursor is dragged off it, although the press is still going
  // on.
  const bool shown_pressed = u.pressed != 0 && u.over;
  if (Horizontal(hwnd)) {
    // The same midpoint as in ArrowAt, so what is drawn matches what is hit; an odd pixel goes to
    // the second half.
    const int mid = r.right / 2;
    DrawArrowButton(dc, {0, 0, mid, r.bottom}, 2, shown_pressed && u.pressed < 0, enabled);
    DrawArrowButton(dc, {mid, 0, r.right, r.bottom}, 3, shown_pressed && u.pressed > 0, enabled);
  } else {
    const int mid = r.bottom / 2;
    DrawArrowButton(dc, {0, 0, r.right, mid}, 0, shown_pressed && u.pressed > 0, enabled);
    DrawArrowButton(dc, {0, mid, r.right, r.bottom}, 1, shown_pressed && u.pressed < 0, enabled);
  }
  EndPaint(hwnd, &ps);
}

// The buddy's procedure while the control steps it with Up and Down.
LRESULT BuddyProc(HWND buddy, UINT message, WPARAM wparam, LPARAM lparam) {
  // Both properties are read up front, because the WM_NCDESTROY branch removes them and still
  // needs the old procedure for the final call.
  auto base = reinterpret_cast<WNDPROC>(GetProp(buddy, kBuddyProcProperty));
  HWND owner = static_cast<HWND>(GetProp(buddy, kBuddyOwnerProperty));
  UpDown* u = owner ? StateOf(owner) : nullptr;
  // The message is tested inside, so another message whose wparam happens to equal one of these
  // key codes falls through to the old procedure.
  if (u && u->buddy == buddy && (wparam == VK_UP || wparam == VK_DOWN)) {
    if (message == WM_KEYDOWN) {
      // Auto-repeat sends many WM_KEYDOWN messages; only the first sets the start time, so the
      // hold time grows and Increment speeds up.
      if (!u->key_held) {
        u->key_held = true;
        u->since = GetTickCount();
      }
      Step(owner, *u, wparam == VK_UP ? 1 : -1);
      return 0;
    }
    if (message == WM_KEYUP) {
      if (u->key_held) {
        u->key_held = false;
        SendScroll(owner, *u, SB_ENDSCROLL);
      }
      return 0;
    }
  }
  if (message == WM_NCDESTROY) {
    RemoveProp(buddy, kBuddyOwnerProperty);
    RemoveProp(buddy, kBuddyProcProperty);
    if (base && GetWindowLongPtr(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&BuddyProc))
      SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
    if (owner) {
      // The control may outlive its buddy, so its handle is dropped before it goes stale.
      if (UpDown* state = StateOf(owner); state && state->buddy == buddy) state->buddy = nullptr;
    }
  }
  return base ? CallWindowProc(base, buddy, message, wparam, lparam) : DefWindowProc(buddy, message, wparam, lparam);
}

// Lets go of the buddy's keys (the subclass stays when another one came after it, and then only
// passes the messages on).
void Unhook(HWND buddy) {
  if (!buddy || !IsWindow(buddy) || !GetProp(buddy, kBuddyProcProperty)) return;
  // Cleared even if BuddyProc has to stay in the chain; without an owner it leaves the arrow keys
  // alone.
  SetProp(buddy, kBuddyOwnerProperty, nullptr);
  // Restoring the old procedure is right only while BuddyProc is outermost; otherwise it would cut
  // off the subclass installed after it.
  if (GetWindowLongPtr(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&BuddyProc)) {
    auto base = reinterpret_cast<LONG_PTR>(GetProp(buddy, kBuddyProcProperty));
    RemoveProp(buddy, kBuddyProcProperty);
    RemoveProp(buddy, kBuddyOwnerProperty);
    SetWindowLongPtr(buddy, GWLP_WNDPROC, base);
  }
}

void Hook(HWND hwnd, HWND buddy) {
  // BuddyProc is still in the chain, so only the owner changes. Saving the current procedure again
  // would make the chain call itself without end.
  if (GetProp(buddy, kBuddyProcProperty)) {
    SetProp(buddy, kBuddyOwnerProperty, hwnd);
    return;
  }
  // The properties go in before the procedure is swapped, since BuddyProc depends on them from its
  // first message.
  SetProp(buddy, kBuddyProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtr(buddy, GWLP_WNDPROC)));
  SetProp(buddy, kBuddyOwnerProperty, hwnd);
  SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc));
}

// Puts the control beside its buddy, which gives up the control's width.
void Align(HWND hwnd, const UpDown& u) {
  const DWORD style = StyleOf(hwnd);
  if (!u.buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  HWND parent = GetParent(u.buddy);
  RECT b{}, me{};
  GetWindowRect(u.buddy, &b);
  GetWindowRect(hwnd, &me);
  // Both windows are placed in client coordinates of the buddy's parent, so the control needs the
  // same parent. For a buddy 100 wide at x 10 and a control 16 wide, right alignment leaves the
  // buddy 84 wide with the control at 94; left alignment puts the control at 10 and the buddy at
  // 26.
  POINT at{b.left, b.top};
  if (parent) ScreenToClient(parent, &at);
  const int width = me.right - me.left, bw = b.right - b.left, bh = b.bottom - b.top;
  const int left_width = std::max(0, bw - width);
  if (style & UDS_ALIGNRIGHT) {
    SetWindowPos(u.buddy, nullptr, 0, 0, left_width, bh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, at.x + left_width, at.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(u.buddy, nullptr, at.x + width, at.y, left_width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, at.x, at.y, width, bh, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Lets go of the old buddy first and returns its handle, or null if there was none. An invalid
// handle clears the buddy.
LRESULT SetBuddy(HWND hwnd, UpDown& u, HWND buddy) {
  HWND old = u.buddy;
  if (old) Unhook(old);
  u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (u.buddy) {
    if (StyleOf(hwnd) & UDS_ARROWKEYS) Hook(hwnd, u.buddy);
    Align(hwnd, u);
    ShowInBuddy(hwnd, u);
  }
  return reinterpret_cast<LRESULT>(old);
}

LRESULT Message(HWND hwnd, UpDown& u, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case UDM_SETRANGE:
      // The upper limit travels in the low word and the lower in the high word, both as signed
      // 16-bit values: 0xFFF6 means -10.
      u.upper = static_cast<short>(LOWORD(lparam));
      u.lower = static_cast<short>(HIWORD(lparam));
      // The buddy's text is not rewritten here, even when the position is clamped.
      u.pos = std::clamp(u.pos, Low(u), High(u));
      return 0;
    case UDM_GETRANGE:
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(u.upper), static_cast<WORD>(u.lower))));
    case UDM_SETPOS: {
      const int old = u.pos;
      u.pos = std::clamp(static_cast<int>(static_cast<short>(LOWORD(lparam))), Low(u), High(u));
      ShowInBuddy(hwnd, u);
      return static_cast<LRESULT>(static_cast<WORD>(old));
    }
    case UDM_GETPOS: {
      // Reading also updates pos. On failure the high word is 1 and the low word holds the last
      // good position.
      const bool good = ReadBuddy(hwnd, u);
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(u.pos), good ? 0 : 1)));
    }
    case UDM_SETBUDDY: return SetBuddy(hwnd, u, reinterpret_cast<HWND>(wparam));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u.buddy);
    case UDM_SETACCEL: {
      const auto* table = reinterpret_cast<const UDACCEL*>(lparam);
      if (wparam != 0 && !table) return FALSE;
      u.accel.assign(table, table + wparam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lparam);
      for (std::size_t i = 0; out && i < u.accel.size() && i < wparam; ++i) out[i] = u.accel[i];
      // Returns the full table size even if fewer entries were copied, so a caller can pass a null
      // pointer to learn how much room it needs.
      return static_cast<LRESULT>(u.accel.size());
    }
    case UDM_SETBASE: {
      // 0 signals refusal, which cannot be confused with the previous base, 10 or 16.
      if (wparam != 10 && wparam != 16) return 0;
      const int old = u.base;
      u.base = static_cast<int>(wparam);
      ShowInBuddy(hwnd, u);
      return old;
    }
    case UDM_GETBASE: return u.base;
    default: return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace

LRESULT UpDownProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Messages that arrive before this or after WM_NCDESTROY find no state and go to
    // DefWindowProc.
    SetProp(hwnd, kStateProperty, new UpDown);
    return DefWindowProc(hwnd, message, wparam, lparam);
  }
  UpDown* u = StateOf(hwnd);
  if (!u) return DefWindowProc(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      // The buddy can outlive the control, so its procedure is restored while the state still
      // exists.
      Unhook(u->buddy);
      u->buddy = nullptr;
      return 0;
    case WM_NCDESTROY:
      // Removed before the delete so that StateOf cannot return a freed pointer.
      RemoveProp(hwnd, kStateProperty);
      delete u;
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_PAINT: Paint(hwnd, *u); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (u->pressed || !IsWindowEnabled(hwnd)) return 0;
      u->pressed = ArrowAt(hwnd, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      u->over = true;
      u->first_repeat = true;
      u->since = GetTickCount();
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      SetTimer(hwnd, kRepeatTimer, kUpDownFirstRepeatMs, nullptr);
      // Comes last because it can destroy the control; by then the press, capture and timer are in
      // place, so a release during the step is handled normally.
      Step(hwnd, *u, u->pressed);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (u->pressed) {
        RECT r{};
        GetClientRect(hwnd, &r);
        // Capture delivers moves outside the window too, where coordinates can be negative, hence
        // the signed casts. Sliding onto the other arrow counts as being off the held one.
        const int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
        const bool over = x >= 0 && y >= 0 && x < r.right && y < r.bottom && ArrowAt(hwnd, x, y) == u->pressed;
        if (over != u->over) {
          u->over = over;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_TIMER:
      if (wparam != kRepeatTimer || !u->pressed) return 0;
      if (u->first_repeat) {
        u->first_repeat = false;
        // Setting the same timer id again replaces the first, longer-lived interval with the
        // repeat interval.
        SetTimer(hwnd, kRepeatTimer, kUpDownRepeatMs, nullptr);
      }
      // The timer keeps running while the cursor is off the arrow, so stepping resumes when it
      // returns.
      if (u->over) Step(hwnd, *u, u->pressed);
      return 0;
    case WM_LBUTTONUP: EndPress(hwnd, *u); return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lparam) != hwnd) EndPress(hwnd, *u);
      return 0;
    case WM_ENABLE:
      if (!wparam) EndPress(hwnd, *u);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default: return Message(hwnd, *u, message, wparam, lparam);
  }
}

bool RegisterUpDownClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = &UpDownProc;
  wc.lpszClassName = kUpDownClass;
  // Makes repeated calls harmless, which CreateUpDownControl relies on by registering every time.
  return RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace platform::controls

namespace win {

HWND CreateUpDownControl(DWORD style, int x, int y, int width, int height, HWND parent, int id, HINSTANCE instance,
                         HWND buddy, int upper, int lower, int position) {
  platform::controls::RegisterUpDownClass();
  HWND hwnd = CreateWindowEx(0, platform::controls::kUpDownClass, "", style, x, y, width, height, parent,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), instance, nullptr);
  if (!hwnd) return nullptr;
  // The range goes first because the position is clamped to it: position 300 with upper 500 would
  // otherwise stop at the default 100. The buddy comes last so that its first text is the final
  // position. Limits and position are sent as 16-bit words, so they must fit in -32768 to 32767.
  SendMessage(hwnd, UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
  SendMessage(hwnd, UDM_SETPOS, 0, MAKELPARAM(position, 0));
  if (buddy) SendMessage(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  return hwnd;
}

}  // namespace win
