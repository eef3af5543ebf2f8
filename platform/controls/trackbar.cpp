/*
 * Implements a trackbar as a window class: each window owns a Track, made at WM_NCCREATE and freed
 * at WM_NCDESTROY, which the window procedure looks up for every message in between. Geometry is
 * not stored but worked out anew from the client size, the style and the Track, so painting, hit
 * tests and drags agree. Keys, channel presses and drags change the position and then tell the
 * parent with a scroll message, while the TBM_ messages change it without telling. That message is
 * sent synchronously and may destroy the window, so the Track must not be touched afterwards
 * without an IsWindow check.
 */
#include "platform/controls/trackbar.h"

#include <algorithm>
#include <vector>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/painting.h"
#include "platform/window/timers.h"
#include "platform/window/send_message.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {
namespace {

using namespace win;

constexpr const char* kStateProperty = "TrackbarState";
constexpr BYTE kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr int kMargin = 8;       // from the ends of the client area to the channel's
constexpr int kChannel = 6;      // the channel's thickness: a sunken edge round a two-pixel groove
// The thumb is this long across the channel and half as long along it.
constexpr int kDefaultThumb = 20;

// After each change of range or position min <= pos <= max holds: TBM_SETRANGE raises max to min
// if need be, and positions go through Clamp.
struct Track {
  int min = 0, max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  // Until TBM_SETPAGESIZE sets this, each new range also resets the page to a fifth of itself.
  bool page_set = false;
  int freq = 1;
  bool auto_ticks = true;    // TBS_AUTOTICKS ticks shown (until TBM_CLEARTICS)
  // Kept as they came, possibly repeated or outside a later range; Ticks filters and sorts them on
  // each use.
  std::vector<int> ticks;    // set one by one
  int sel_start = 0, sel_end = 0;
  int thumb_length = kDefaultThumb;
  bool focused = false;
  bool dragging = false;
  bool paging = false;
  int page_at = 0;          // while paging: the cursor along the channel
  bool first_repeat = true;
  // How far from the thumb's centre the press was, in pixels, so that the thumb does not jump to
  // the cursor when a drag starts.
  int grab = 0;
};

// A press held in the channel pages again after 200 ms and every 50 ms after that, until the
// thumb reaches the cursor.
constexpr UINT_PTR kPageTimer = 1;
constexpr UINT kFirstPageRepeatMs = 200, kPageRepeatMs = 50;

// Null before WM_NCCREATE and after WM_NCDESTROY.
Track* StateOf(HWND hwnd) { return static_cast<Track*>(GetProp(hwnd, kStateProperty)); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// The interior ticks in ascending order.
std::vector<int> Ticks(HWND hwnd, const Track& t) {
  std::vector<int> out;
  for (int v : t.ticks) {
    // The two ends are left out because painting and TBM_GETNUMTICS add them on their own; a tick
    // set exactly on an end would otherwise count twice.
    if (v > t.min && v < t.max) out.push_back(v);
  }
  if ((StyleOf(hwnd) & TBS_AUTOTICKS) && t.auto_ticks && t.freq > 0) {
    // Counted in 64 bits, since adding the frequency near the largest int would overflow before
    // the loop could end. From 0 to 100 by 30 gives 30, 60 and 90.
    for (long long v = static_cast<long long>(t.min) + t.freq; v < t.max; v += t.freq) out.push_back(static_cast<int>(v));
  }
  // unique removes neighbours only, so equal ticks must first be brought together; a hand-set 50
  // and an automatic 50 become one.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

struct Layout {
  RECT channel{};        // in client coordinates
  int thumb_along = 0;   // the thumb's extent along the channel
  int from = 0, to = 0;  // where the thumb's centre travels, along the channel
};

// For a client area 200 long and the default thumb the channel runs from 8 to 192, the thumb is 10
// along it, and its centre travels from 13 to 187.
Layout LayOut(HWND hwnd, const Track& t) {
  RECT c{};
  GetClientRect(hwnd, &c);
  const DWORD style = StyleOf(hwnd);
  const bool vertical = (style & TBS_VERT) != 0;
  const int length = vertical ? c.bottom : c.right;
  const int across = vertical ? c.right : c.bottom;
  Layout l;
  l.thumb_along = std::max(4, t.thumb_length / 2);
  // The channel sits near the side away from the ticks, in the middle for BOTH or no ticks.
  int start = kMargin;
  if ((style & TBS_BOTH) || (style & TBS_NOTICKS)) {
    start = (across - kChannel) / 2;
  } else if (style & TBS_TOP) {
    start = across - kMargin - kChannel;
  }
  // In a window too thin for the margins the start could fall outside: 10 across with TBS_TOP
  // gives 10 - 8 - 6 = -4, which becomes 0.
  start = std::clamp(start, 0, std::max(0, across - kChannel));
  // A window shorter than both margins gets an empty channel instead of one whose end lies before
  // its start.
  const int a0 = kMargin, a1 = std::max(kMargin, length - kMargin);
  l.channel = vertical ? RECT{start, a0, start + kChannel, a1} : RECT{a0, start, a1, start + kChannel};
  l.from = a0 + l.thumb_along / 2;
  // The far side gives up the larger half of an odd thumb: with 5 along, the centre starts 2 after
  // the channel's start and stops 3 before its end, so the thumb just reaches both ends.
  l.to = std::max(l.from, a1 - (l.thumb_along - l.thumb_along / 2));
  return l;
}

// Maps a value to the pixel of the thumb's centre, rounding down: 20 of 0 to 100 gives 13 + 20 *
// 174 / 100 = 47. The product is taken in 64 bits, and an empty range puts everything at the
// start.
int Along(const Layout& l, const Track& t, int value) {
  const long long span = static_cast<long long>(t.max) - t.min;
  if (span <= 0) return l.from;
  return l.from + static_cast<int>((static_cast<long long>(value) - t.min) * (l.to - l.from) / span);
}

// The way back from a pixel to a value. Half the travel is added before dividing, which rounds to
// the nearest value, and a cursor beyond either end gives that end. With no travel or no range the
// answer is the minimum.
int ValueAt(const Layout& l, const Track& t, int along) {
  const long long span = static_cast<long long>(t.max) - t.min;
  if (l.to <= l.from || span <= 0) return t.min;
  const long long offset = std::clamp(along - l.from, 0, l.to - l.from);
  return t.min + static_cast<int>((offset * span + (l.to - l.from) / 2) / (l.to - l.from));
}

RECT ThumbRect(HWND hwnd, const Track& t, const Layout& l) {
  const bool vertical = Vertical(hwnd);
  const int centre = Along(l, t, t.pos);
  const int a = centre - l.thumb_along / 2, b = a + l.thumb_along;
  const int mid = vertical ? (l.channel.left + l.channel.right) / 2 : (l.channel.top + l.channel.bottom) / 2;
  const int half = std::max(4, t.thumb_length / 2);
  return vertical ? RECT{mid - half, a, mid + half, b} : RECT{a, mid - half, b, mid + half};
}

// Only the two thumb codes carry the position, and only its low 16 bits fit; a parent that needs
// more, or gets another code, can ask with TBM_GETPOS.
void Notify(HWND hwnd, int code, int position) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const bool with_pos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
              MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(with_pos ? position : 0)),
              reinterpret_cast<LPARAM>(hwnd));
}

// Takes 64 bits so that a caller can add a page to the position without overflow. The upper bound
// is never below the lower one, which std::clamp requires.
int Clamp(const Track& t, long long v) { return static_cast<int>(std::clamp<long long>(v, t.min, std::max(t.min, t.max))); }

// Moves the thumb and tells the parent; false when the window went away.
bool Move(HWND hwnd, Track& t, int code, long long to) {
  // Stored before the parent is told, so a TBM_GETPOS sent from its handler gets the new value.
  // The parent is told even when clamping left the position unchanged.
  t.pos = Clamp(t, to);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, code, t.pos);
  return IsWindow(hwnd) != FALSE;
}

// Fills the whole client area itself, since WM_ERASEBKGND leaves the background alone, and then
// draws from the back to the front: channel, selection, ticks, thumb and focus.
void Paint(HWND hwnd, const Track& t) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT c{};
  GetClientRect(hwnd, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_3DFACE));
  const DWORD style = StyleOf(hwnd);
  const bool vertical = (style & TBS_VERT) != 0;
  const Layout l = LayOut(hwnd, t);
  RECT channel = l.channel;
  // BF_ADJUST shrinks this copy to the groove inside the edge, so the fill and the selection below
  // do not paint over the edge. The layout keeps the outer rectangle.
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
  if ((style & TBS_ENABLESELRANGE) && t.sel_end > t.sel_start) {
    const int a = Along(l, t, t.sel_start), b = Along(l, t, t.sel_end);
    RECT sel = vertical ? RECT{channel.left, a, channel.right, b} : RECT{a, channel.top, b, channel.bottom};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  if (!(style & TBS_NOTICKS)) {
    std::vector<int> marks = Ticks(hwnd, t);
    // With the minimum first and the maximum last, the index alone tells the ends, which are drawn
    // 4 pixels long instead of 3.
    marks.insert(marks.begin(), t.min);
    marks.push_back(t.max);
    // Before means above or to the left of the thumb. TBS_BOTH gives marks on both sides even
    // together with TBS_TOP.
    const bool before = (style & (TBS_TOP | TBS_BOTH)) != 0;
    const bool after = !(style & TBS_TOP) || (style & TBS_BOTH);
    const int half = std::max(4, t.thumb_length / 2);
    const int mid = vertical ? (l.channel.left + l.channel.right) / 2 : (l.channel.top + l.channel.bottom) / 2;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const int at = Along(l, t, marks[i]);
      const int size = i == 0 || i + 1 == marks.size() ? 4 : 3;
      auto mark = [&](int from) {
        RECT r = vertical ? RECT{from, at, from + size, at + 1} : RECT{at, from, at + 1, from + size};
        FillRect(dc, &r, ink);
      };
      if (after) mark(mid + half + 2);
      // The size is subtracted so that marks of either length end 2 pixels from the thumb and grow
      // away from it.
      if (before) mark(mid - half - 2 - size);
    }
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT thumb = ThumbRect(hwnd, t, l);
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
  if (t.focused) DrawFocusRect(dc, &c);
  EndPaint(hwnd, &ps);
}

// The same keys are recognised going down and coming up, so the release of a key that acted ends
// its action. Up and left lower the value in both orientations.
LRESULT OnKey(HWND hwnd, Track& t, WPARAM key, bool down) {
  int code = -1;
  long long to = t.pos;
  switch (key) {
    case VK_LEFT:
    case VK_UP: code = TB_LINEUP; to -= t.line; break;
    case VK_RIGHT:
    case VK_DOWN: code = TB_LINEDOWN; to += t.line; break;
    case kPageUp: code = TB_PAGEUP; to -= t.page; break;
    case kPageDown: code = TB_PAGEDOWN; to += t.page; break;
    case kHome: code = TB_TOP; to = t.min; break;
    case kEnd: code = TB_BOTTOM; to = t.max; break;
    default: return 0;
  }
  if (down) {
    Move(hwnd, t, code, to);
  } else {
    Notify(hwnd, TB_ENDTRACK, 0);
  }
  return 0;
}

// One page toward the cursor: the press pages from the thumb's centre, a repeat only while the
// thumb is not under the cursor yet.
void PageTowardCursor(HWND hwnd, Track& t, bool press) {
  const Layout l = LayOut(hwnd, t);
  const RECT thumb = ThumbRect(hwnd, t, l);
  const bool vertical = Vertical(hwnd);
  const int centre = Along(l, t, t.pos);
  // A press compares with the single pixel of the centre, so one level with the thumb but off it
  // still pages. A repeat compares with the thumb's whole extent: at 60 that is 112 to 122, so a
  // cursor at 120 stops the paging.
  const int low = press ? centre : vertical ? thumb.top : thumb.left;
  const int high = press ? centre + 1 : vertical ? thumb.bottom : thumb.right;
  if (t.page_at < low) {
    Move(hwnd, t, TB_PAGEUP, static_cast<long long>(t.pos) - t.page);
  } else if (t.page_at >= high) {
    Move(hwnd, t, TB_PAGEDOWN, static_cast<long long>(t.pos) + t.page);
  }
}

LRESULT OnPress(HWND hwnd, Track& t, LPARAM lparam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Changing the focus sends messages whose handlers may destroy this window, and the Track with
  // it.
  if (!IsWindow(hwnd)) return 0;
  // The words are read as signed because positions to the left of or above the window are
  // negative.
  const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  const Layout l = LayOut(hwnd, t);
  const RECT thumb = ThumbRect(hwnd, t, l);
  const bool vertical = Vertical(hwnd);
  const int along = vertical ? p.y : p.x;
  // Keeps the moves and the release coming to this window when the cursor leaves it.
  SetCapture(hwnd);
  const bool on_thumb = p.x >= thumb.left && p.x < thumb.right && p.y >= thumb.top && p.y < thumb.bottom;
  // Without a thumb there is nothing to grab, so each press is treated as one in the channel.
  if (!(StyleOf(hwnd) & TBS_NOTHUMB) && on_thumb) {
    t.dragging = true;
    t.grab = along - Along(l, t, t.pos);
    return 0;
  }
  t.paging = true;
  t.page_at = along;
  t.first_repeat = true;
  // The timer and the state are set before the first page because paging tells the parent, after
  // which the window may be gone.
  SetTimer(hwnd, kPageTimer, kFirstPageRepeatMs, nullptr);
  PageTowardCursor(hwnd, t, true);
  return 0;
}

LRESULT OnPageTimer(HWND hwnd, Track& t) {
  // Stops a timer message that arrives when no press is being held from paging.
  if (!t.paging) {
    KillTimer(hwnd, kPageTimer);
    return 0;
  }
  if (t.first_repeat) {
    t.first_repeat = false;
    // Setting the same timer again replaces its interval, so the first wait of 200 ms turns into
    // repeats of 50 ms.
    SetTimer(hwnd, kPageTimer, kPageRepeatMs, nullptr);
  }
  PageTowardCursor(hwnd, t, false);
  return 0;
}

LRESULT OnDrag(HWND hwnd, Track& t, LPARAM lparam) {
  const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  // A held press follows the cursor without paging at once; the next repeat uses the new place.
  if (t.paging) t.page_at = Vertical(hwnd) ? p.y : p.x;
  if (!t.dragging) return 0;
  const Layout l = LayOut(hwnd, t);
  const int value = ValueAt(l, t, (Vertical(hwnd) ? p.y : p.x) - t.grab);
  // Several pixels can stand for one value, and the parent is told only when the value changes.
  if (value != t.pos) Move(hwnd, t, TB_THUMBTRACK, value);
  return 0;
}

LRESULT OnRelease(HWND hwnd, Track& t) {
  const bool dragging = t.dragging, paging = t.paging;
  // Cleared before the capture is given up, because that brings WM_CAPTURECHANGED back to this
  // window; with the flags still set it would end the action a second time.
  t.dragging = t.paging = false;
  if (paging) KillTimer(hwnd, kPageTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (dragging) {
    Notify(hwnd, TB_THUMBPOSITION, t.pos);
    // The parent may have destroyed the window in its handler, and then there is nothing left to
    // end.
    if (!IsWindow(hwnd)) return 0;
  }
  if (dragging || paging) Notify(hwnd, TB_ENDTRACK, 0);
  return 0;
}

LRESULT Message(HWND hwnd, Track& t, UINT message, WPARAM wparam, LPARAM lparam) {
  auto redraw = [&](WPARAM flag) {
    if (flag) InvalidateRect(hwnd, nullptr, TRUE);
  };
  switch (message) {
    case TBM_GETPOS: return t.pos;
    case TBM_GETRANGEMIN: return t.min;
    case TBM_GETRANGEMAX: return t.max;
    case TBM_SETPOS:
      // No notification is sent, so a parent can set the position from its own scroll handler
      // without being called again.
      t.pos = Clamp(t, static_cast<int>(lparam));
      redraw(wparam);
      return 0;
    case TBM_SETRANGE:
      // Each end is a signed 16-bit word: 0xFFEC is -20.
      t.min = static_cast<short>(LOWORD(lparam));
      t.max = static_cast<short>(HIWORD(lparam));
      if (t.max < t.min) t.max = t.min;
      // At least 1, as a range shorter than 5 would otherwise give a page that does not move the
      // thumb.
      if (!t.page_set) t.page = std::max(1, (t.max - t.min) / 5);
      // The position and the selection are fitted after the new ends are in place, so they cannot
      // stay outside the range.
      t.pos = Clamp(t, t.pos);
      t.sel_start = Clamp(t, t.sel_start);
      t.sel_end = Clamp(t, t.sel_end);
      redraw(wparam);
      return 0;
    case TBM_SETTIC: {
      const int v = static_cast<int>(lparam);
      if (v < t.min || v > t.max) return FALSE;
      t.ticks.push_back(v);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TBM_GETTIC: {
      const std::vector<int> ticks = Ticks(hwnd, t);
      // The index is unsigned, so a negative one becomes very large and also gets -1.
      return wparam < ticks.size() ? ticks[wparam] : -1;
    }
    case TBM_GETTICPOS: {
      const std::vector<int> ticks = Ticks(hwnd, t);
      if (wparam >= ticks.size()) return -1;
      return Along(LayOut(hwnd, t), t, ticks[wparam]);
    }
    case TBM_GETNUMTICS:
      if (StyleOf(hwnd) & TBS_NOTICKS) return 0;
      return static_cast<LRESULT>(Ticks(hwnd, t).size()) + 2;
    case TBM_CLEARTICS:
      t.ticks.clear();
      // The style bit stays set, so this flag is what hides the automatic ticks until
      // TBM_SETTICFREQ brings them back.
      t.auto_ticks = false;
      redraw(wparam);
      return 0;
    case TBM_SETTICFREQ:
      // A frequency of 0 or less becomes 1, so the loop that makes the ticks moves forward.
      t.freq = std::max(1, static_cast<int>(wparam));
      t.auto_ticks = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETSEL:
      // The two ends are fitted to the range one by one and not put in order; a selection whose
      // end is not after its start is not painted.
      t.sel_start = Clamp(t, static_cast<short>(LOWORD(lparam)));
      t.sel_end = Clamp(t, static_cast<short>(HIWORD(lparam)));
      redraw(wparam);
      return 0;
    case TBM_GETSELSTART: return t.sel_start;
    case TBM_GETSELEND: return t.sel_end;
    case TBM_CLEARSEL:
      t.sel_start = t.sel_end = 0;
      redraw(wparam);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = t.page;
      t.page = static_cast<int>(lparam);
      t.page_set = true;
      return old;
    }
    case TBM_GETPAGESIZE: return t.page;
    case TBM_SETLINESIZE: {
      const int old = t.line;
      t.line = static_cast<int>(lparam);
      return old;
    }
    case TBM_GETLINESIZE: return t.line;
    case TBM_GETCHANNELRECT:
      if (lparam) *reinterpret_cast<RECT*>(lparam) = LayOut(hwnd, t).channel;
      return 0;
    case TBM_SETTHUMBLENGTH:
      // Without TBS_FIXEDLENGTH the request is ignored and the thumb keeps its length.
      if (StyleOf(hwnd) & TBS_FIXEDLENGTH) {
        t.thumb_length = std::max(4, static_cast<int>(wparam));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case TBM_GETTHUMBLENGTH: return t.thumb_length;
    default: return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace

LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Attached before the default handling, so that messages sent during the rest of the creation
    // find their state.
    SetProp(hwnd, kStateProperty, new Track);
    return DefWindowProc(hwnd, message, wparam, lparam);
  }
  Track* t = StateOf(hwnd);
  if (!t) return DefWindowProc(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_NCDESTROY:
      // The property goes before the memory does, so a later message finds no state instead of a
      // freed one.
      RemoveProp(hwnd, kStateProperty);
      delete t;
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_PAINT: Paint(hwnd, *t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      t->focused = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: return OnKey(hwnd, *t, wparam, true);
    case WM_KEYUP: return OnKey(hwnd, *t, wparam, false);
    case WM_LBUTTONDOWN:
    // The second press of a double click counts as a press of its own, so quick clicks in the
    // channel each page.
    case WM_LBUTTONDBLCLK: return OnPress(hwnd, *t, lparam);
    case WM_MOUSEMOVE: return OnDrag(hwnd, *t, lparam);
    case WM_LBUTTONUP: return OnRelease(hwnd, *t);
    case WM_TIMER:
      if (wparam == kPageTimer) return OnPageTimer(hwnd, *t);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends a drag or a held press as a release would. When
      // this window takes the capture itself nothing ends.
      if (reinterpret_cast<HWND>(lparam) != hwnd && (t->dragging || t->paging)) return OnRelease(hwnd, *t);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return Message(hwnd, *t, message, wparam, lparam);
  }
}

bool RegisterTrackbarClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = &TrackbarProc;
  wc.lpszClassName = kTrackbarClass;
  // A class that is already registered counts as success, so the function can be called more than
  // once.
  return RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace platform::controls
