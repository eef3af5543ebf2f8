/*
 * Runs scroll bars over a range, page and position kept on the WindowRecord. Take copies a bar's
 * state into a Snapshot and Lay turns it into a Geometry, which both Paint and PartAt use, so the
 * parts hit are the parts drawn. A press goes from BeginTrack through TrackMove and TrackTimer to
 * EndTrack; TrackFrameBar drives these from its own message loop for a frame bar. Tracking only
 * sends messages: the position itself changes in SetScrollInfo and SetScrollPos. State is changed
 * under the kernel lock, while redraws, style changes and messages follow after its release,
 * because handlers may destroy the window.
 */
#include "platform/window/scroll_bars.h"

#include <algorithm>
#include <memory>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/capture.h"
#include "platform/window/device_context.h"
#include "platform/window/dispatch.h"
#include "platform/window/input_injection.h"
#include "platform/window/message_queue.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/system_metrics.h"
#include "platform/window/timers.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_position.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"
#include "platform/window/wm_state.h"

namespace platform::scroll {
namespace {

using win::HWND;
using win::POINT;
using win::RECT;
using platform::KernelLock;
using platform::KernelMutex;
using platform::wm::FindWindowLocked;
using platform::wm::WindowRecord;

// One bar's model together with the press on it. During a thumb drag track_pos follows the cursor
// while pos stays as it is until the owner sets it.
struct Bar {
  int min = 0, max = 0;
  win::UINT page = 0;
  int pos = 0;
  int track_pos = 0;
  win::UINT disabled_arrows = 0;
  bool disabled_no_scroll = false;  // disabled because the range left nothing to scroll
  bool hidden_no_scroll = false;    // a frame bar taken off for the same reason
  // The press being tracked.
  Part part = Part::kNone;
  bool over = false;    // the cursor is over the pressed part
  int grab = 0;         // thumb drags: the cursor's distance from the thumb's start
  int grab_pos = 0;     // the position when the thumb was taken
};

// Indexed by SB_HORZ, SB_VERT and SB_CTL. A window gets all three slots, whichever bars it shows.
struct Bars {
  Bar bars[3];
};

// Creates the bars at first use and answers null for a kind outside 0 to 2, SB_BOTH included. The
// pointer leads into storage held by the record, so it is good only while the caller holds the
// lock.
Bar* BarOfLocked(WindowRecord* w, int bar) {
  if (bar < 0 || bar > 2) return nullptr;
  if (!w->scroll_bars) {
    auto bars = std::make_shared<Bars>();
    // A window's own bars start with the range 0 to 100, a control's with an empty range.
    bars->bars[win::SB_HORZ].max = 100;
    bars->bars[win::SB_VERT].max = 100;
    w->scroll_bars = bars;
  }
  return &static_cast<Bars*>(w->scroll_bars.get())->bars[bar];
}

// The caller must hold the kernel lock for the call and for as long as it uses the result.
Bar* BarOf(HWND hwnd, int bar) {
  WindowRecord* w = FindWindowLocked(hwnd);
  return w ? BarOfLocked(w, bar) : nullptr;
}

// The highest position, at which the last page ends on max. Range 0 to 100 with page 10 gives 91,
// showing 91 to 100; page 0 or 1 gives 100.
int TopPosition(const Bar& b) { return b.max - std::max<int>(static_cast<int>(b.page) - 1, 0); }

int Clamp(const Bar& b, int pos) {
  const int top = TopPosition(b);
  if (pos > top) pos = top;
  // The lower bound is applied last, so an inverted range, whose top lies below min, yields min.
  if (pos < b.min) pos = b.min;
  return pos;
}

// False when one page covers the range: 0 to 9 with page 10 has its top position at 0.
bool Scrollable(const Bar& b) { return TopPosition(b) > b.min; }

// A frame bar's kind tells its direction; a control's comes from its style.
bool IsVertical(HWND hwnd, int bar) {
  if (bar != win::SB_CTL) return bar == win::SB_VERT;
  return (static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE)) & win::SBS_VERT) != 0;
}

// The bar's rectangle, in the control's client area or the framed window's window coordinates,
// and the screen point of that space's origin.
bool Place(HWND hwnd, int bar, RECT* rect, POINT* origin) {
  RECT client{};
  if (!win::GetClientRect(hwnd, &client)) return false;
  POINT client_origin{0, 0};
  win::ClientToScreen(hwnd, &client_origin);
  if (bar == win::SB_CTL) {
    *rect = client;
    *origin = client_origin;
    return true;
  }
  const win::DWORD style = static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE));
  // A frame bar whose style bit is off has no place, so no point can hit it.
  if (!(style & (bar == win::SB_VERT ? win::WS_VSCROLL : win::WS_HSCROLL))) return false;
  RECT window{};
  win::GetWindowRect(hwnd, &window);
  *origin = {window.left, window.top};
  // The client area in window coordinates; the bars lie just outside its right and bottom edges.
  // For a window at (100,100) with a 200 x 150 client area starting at screen (104,123), c is
  // {4,23,204,173} and the vertical bar starts at x 204.
  const RECT c{client_origin.x - window.left, client_origin.y - window.top,
               client_origin.x - window.left + client.right, client_origin.y - window.top + client.bottom};
  const int size = metrics::kScrollBar;
  *rect = bar == win::SB_VERT ? RECT{c.right, c.top, c.right + size, c.bottom}
                              : RECT{c.left, c.bottom, c.right, c.bottom + size};
  return true;
}

// A control is repainted as client area, a frame bar with the window's frame. Takes the lock
// itself.
void Redraw(HWND hwnd, int bar) {
  if (bar == win::SB_CTL) {
    win::InvalidateRect(hwnd, nullptr, win::FALSE);
    return;
  }
  KernelLock lock(KernelMutex());
  if (WindowRecord* w = FindWindowLocked(hwnd)) platform::wm::MarkFrameDirtyLocked(w);
}

// Puts a frame bar on or off the frame; answers whether the style changed.
bool SetFrameBarShown(HWND hwnd, int bar, bool show) {
  const win::DWORD bit = bar == win::SB_VERT ? win::WS_VSCROLL : win::WS_HSCROLL;
  const auto style = static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE));
  const win::DWORD next = show ? (style | bit) : (style & ~bit);
  // An unchanged style skips the frame change below and the messages it causes.
  if (next == style) return false;
  win::SetWindowLong(hwnd, win::GWL_STYLE, static_cast<win::LONG>(next));
  // A style change alone does not move the client area; SWP_FRAMECHANGED has it computed again,
  // and the other flags keep place, size, order and activation.
  win::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                    win::SWP_FRAMECHANGED | win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER |
                        win::SWP_NOACTIVATE);
  return true;
}

// Sends the scroll message of a bar; false when the window went away meanwhile.
bool Notify(HWND hwnd, int bar, int code, int position) {
  // Only the low 16 bits of the position fit: 70000 arrives as 4464. During a drag a handler can
  // read the full value with SIF_TRACKPOS.
  const win::WPARAM wparam = win::MAKEWPARAM(static_cast<win::WORD>(code), static_cast<win::WORD>(position));
  if (bar == win::SB_CTL) {
    HWND parent = win::GetParent(hwnd);
    const win::UINT message = IsVertical(hwnd, bar) ? win::WM_VSCROLL : win::WM_HSCROLL;
    if (parent) win::SendMessage(parent, message, wparam, reinterpret_cast<win::LPARAM>(hwnd));
  } else {
    win::SendMessage(hwnd, bar == win::SB_VERT ? win::WM_VSCROLL : win::WM_HSCROLL, wparam, 0);
  }
  // The handler may have destroyed the window, and callers must stop on false.
  return win::IsWindow(hwnd) != win::FALSE;
}

int CodeOf(Part part) {
  switch (part) {
    case Part::kLineUp: return win::SB_LINEUP;
    case Part::kLineDown: return win::SB_LINEDOWN;
    case Part::kPageUp: return win::SB_PAGEUP;
    case Part::kPageDown: return win::SB_PAGEDOWN;
    // The thumb and kNone have no repeating code; callers sort them out before asking.
    default: return -1;
  }
}

// The part under a screen point and the point's offset along the bar.
Part PartAt(HWND hwnd, int bar, POINT screen, int* along, Geometry* out = nullptr) {
  RECT r{};
  POINT origin{};
  Snapshot s;
  // On this path along and out are left as the caller set them.
  if (!Place(hwnd, bar, &r, &origin) || !Take(hwnd, bar, &s)) return Part::kNone;
  const bool vertical = IsVertical(hwnd, bar);
  const Geometry g = Lay(s, vertical, vertical ? r.bottom - r.top : r.right - r.left,
                         vertical ? r.right - r.left : r.bottom - r.top, win::IsWindowEnabled(hwnd) != win::FALSE);
  if (out) *out = g;
  const POINT p{screen.x - origin.x - r.left, screen.y - origin.y - r.top};
  *along = vertical ? p.y : p.x;
  const int across = vertical ? p.x : p.y;
  // Beside the bar no part is hit, but along and out are already filled in, so a thumb drag goes
  // on while the cursor strays sideways.
  if (across < 0 || across >= g.thickness) return Part::kNone;
  return HitPart(g, *along);
}

RECT Shift(const RECT& r, int by) { return {r.left + by, r.top + by, r.right + by, r.bottom + by}; }

void FillRect(win::HDC dc, const RECT& r, win::HBRUSH brush) {
  if (r.right > r.left && r.bottom > r.top) win::FillRect(dc, &r, brush);
}

// The arrow glyph: a triangle of rows one pixel longer at each side, pointing to `direction`
// (0 up, 1 down, 2 left, 3 right).
void Glyph(win::HDC dc, const RECT& r, int direction, win::HBRUSH brush) {
  const int side = std::min(r.right - r.left, r.bottom - r.top);
  // Row i is 2i + 1 pixels wide. A 12 x 12 face gets 3 rows of 1, 3 and 5 pixels.
  const int rows = std::max(1, side / 4);
  const int cx = (r.left + r.right - 1) / 2, cy = (r.top + r.bottom - 1) / 2;
  for (int i = 0; i < rows; ++i) {
    // Row 0 is the tip: it comes first for up and left, last for down and right.
    const int along = direction == 0 || direction == 2 ? i : rows - 1 - i;
    RECT line{};
    if (direction < 2) {
      const int y = cy - rows / 2 + along;
      line = {cx - i, y, cx + i + 1, y + 1};
    } else {
      const int x = cx - rows / 2 + along;
      line = {x, cy - i, x + 1, cy + i + 1};
    }
    FillRect(dc, line, brush);
  }
}

void Button(win::HDC dc, RECT r, bool pushed) {
  // The thin sunken edge draws no middle, so the face is filled first; the raised edge fills its
  // own through BF_MIDDLE.
  if (pushed) {
    FillRect(dc, r, win::GetSysColorBrush(win::COLOR_3DFACE));
    win::DrawEdge(dc, &r, win::BDR_SUNKENOUTER, win::BF_RECT);
  } else {
    win::DrawEdge(dc, &r, win::EDGE_RAISED, win::BF_RECT | win::BF_MIDDLE);
  }
}

}  // namespace

// Copies the state so that layout and drawing need no lock. It also succeeds for a frame bar whose
// style bit is off; Place is what checks the style.
bool Take(HWND hwnd, int bar, Snapshot* out) {
  KernelLock lock(KernelMutex());
  Bar* b = BarOf(hwnd, bar);
  if (!b) return false;
  out->min = b->min;
  out->max = b->max;
  out->page = b->page;
  out->pos = b->pos;
  out->track_pos = b->part == Part::kThumb ? b->track_pos : b->pos;
  out->tracking_thumb = b->part == Part::kThumb;
  // A part held with the cursor moved off it counts as not pressed, so its button is drawn up
  // again.
  out->pressed = b->over ? b->part : Part::kNone;
  out->disabled_arrows = b->disabled_arrows;
  out->disabled = b->disabled_no_scroll;
  return true;
}

// Example: length 200, thickness 16, range 0 to 100, page 10, position 50. The arrows take 16 each
// and leave a shaft of 168; the thumb is 168 * 10 / 101 = 16 long and starts at 16 + 152 * 50 / 91
// = 99.
Geometry Lay(const Snapshot& s, bool vertical, int length, int thickness, bool window_enabled) {
  Geometry g;
  g.vertical = vertical;
  g.length = std::max(length, 0);
  g.thickness = std::max(thickness, 0);
  // A bar too short for two square arrows splits its length between them: length 20 with thickness
  // 16 gives arrows of 10 and no shaft.
  g.arrow = std::min(g.thickness, g.length / 2);
  g.disabled_arrows = s.disabled || !window_enabled ? win::ESB_DISABLE_BOTH : s.disabled_arrows;
  g.enabled = g.disabled_arrows != win::ESB_DISABLE_BOTH;
  const int shaft = g.length - 2 * g.arrow;
  // A scratch Bar, so that the snapshot goes through the same position rules as the kept state.
  Bar b;
  b.min = s.min;
  b.max = s.max;
  b.page = s.page;
  // Returning here leaves thumb at 0, meaning none. Past this line travel is at least 1, so the
  // division below cannot be by zero.
  if (!g.enabled || !Scrollable(b) || shaft <= 0) return g;
  // Computed in 64 bits, because max - min + 1 can exceed an int.
  const long long span = static_cast<long long>(s.max) - s.min + 1;
  // The thumb takes the page's share of the range; without a page it is square.
  int thumb = s.page ? static_cast<int>(static_cast<long long>(shaft) * s.page / span) : g.thickness;
  thumb = std::max(thumb, std::min(kMinThumb, g.thickness));
  if (thumb > shaft) return g;
  const long long travel = static_cast<long long>(TopPosition(b)) - s.min;
  const int pos = s.tracking_thumb ? s.track_pos : s.pos;
  const long long at = std::clamp<long long>(static_cast<long long>(pos) - s.min, 0, travel);
  g.thumb = thumb;
  // At the top position the whole free shaft lies before the thumb, which then ends exactly at the
  // far arrow.
  g.thumb_start = g.arrow + static_cast<int>((shaft - thumb) * at / travel);
  return g;
}

// With the bar worked out at Lay, offsets 0 to 15 are the first arrow, 16 to 98 page up, 99 to 114
// the thumb, 115 to 183 page down and 184 to 199 the last arrow.
Part HitPart(const Geometry& g, int along) {
  if (along < 0 || along >= g.length || !g.enabled) return Part::kNone;
  if (along < g.arrow) return (g.disabled_arrows & win::ESB_DISABLE_UP) ? Part::kNone : Part::kLineUp;
  if (along >= g.length - g.arrow) return (g.disabled_arrows & win::ESB_DISABLE_DOWN) ? Part::kNone : Part::kLineDown;
  // Without a thumb the shaft does not react, though enabled arrows still do.
  if (g.thumb == 0) return Part::kNone;
  if (along < g.thumb_start) return Part::kPageUp;
  if (along < g.thumb_start + g.thumb) return Part::kThumb;
  return Part::kPageDown;
}

void Paint(win::HDC dc, const RECT& rect, bool vertical, const Snapshot& s, bool window_enabled, win::HBRUSH shaft) {
  const int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  const int thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
  const Geometry g = Lay(s, vertical, length, thickness, window_enabled);
  // Turns a stretch along the bar into a rectangle across its full thickness, so the drawing below
  // serves both directions.
  auto span = [&](int from, int to) {
    return vertical ? RECT{rect.left, rect.top + from, rect.right, rect.top + to}
                    : RECT{rect.left + from, rect.top, rect.left + to, rect.bottom};
  };
  // The shaft goes down first; the darkened page part and the thumb are drawn over it.
  FillRect(dc, span(g.arrow, g.length - g.arrow), shaft ? shaft : win::GetSysColorBrush(win::COLOR_SCROLLBAR));
  win::HBRUSH pressed_shaft = win::GetSysColorBrush(win::COLOR_3DDKSHADOW);
  if (s.pressed == Part::kPageUp && g.thumb) FillRect(dc, span(g.arrow, g.thumb_start), pressed_shaft);
  if (s.pressed == Part::kPageDown && g.thumb)
    FillRect(dc, span(g.thumb_start + g.thumb, g.length - g.arrow), pressed_shaft);
  const struct {
    RECT cell;
    Part part;
    win::UINT disabled;
    int direction;
  } arrows[2] = {{span(0, g.arrow), Part::kLineUp, win::ESB_DISABLE_UP, vertical ? 0 : 2},
                 {span(g.length - g.arrow, g.length), Part::kLineDown, win::ESB_DISABLE_DOWN, vertical ? 1 : 3}};
  for (const auto& a : arrows) {
    if (a.cell.right <= a.cell.left || a.cell.bottom <= a.cell.top) continue;
    const bool pushed = s.pressed == a.part;
    Button(dc, a.cell, pushed);
    // Two pixels on each side are left for the button's edge, and a pushed button's glyph moves
    // one pixel down and right.
    RECT face{a.cell.left + 2, a.cell.top + 2, a.cell.right - 2, a.cell.bottom - 2};
    if (pushed) face = Shift(face, 1);
    // A disabled arrow looks engraved: a highlight glyph one pixel down and right, then the shadow
    // glyph over it.
    if (g.disabled_arrows & a.disabled) {
      RECT shadow = face;
      shadow = Shift(shadow, 1);
      Glyph(dc, shadow, a.direction, win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT));
      Glyph(dc, face, a.direction, win::GetSysColorBrush(win::COLOR_3DSHADOW));
    } else {
      Glyph(dc, face, a.direction, win::GetSysColorBrush(win::COLOR_BTNTEXT));
    }
  }
  if (g.thumb) Button(dc, span(g.thumb_start, g.thumb_start + g.thumb), false);
}

// Records the press and sends its first message. A point on no enabled part starts nothing, which
// callers find out through IsTracking.
void BeginTrack(HWND hwnd, int bar, POINT screen) {
  int along = 0;
  Geometry g;
  const Part part = PartAt(hwnd, bar, screen, &along, &g);
  if (part == Part::kNone) return;
  int pos = 0;
  {
    KernelLock lock(KernelMutex());
    Bar* b = BarOf(hwnd, bar);
    if (!b) return;
    b->part = part;
    b->over = true;
    // Keeps the thumb from jumping under the cursor: a press at 105 on a thumb starting at 99
    // gives 6, which TrackMove takes off again.
    b->grab = along - g.thumb_start;
    b->grab_pos = b->track_pos = pos = b->pos;
  }
  Redraw(hwnd, bar);
  // A thumb reports its unchanged position at once and needs no repeat timer, since it follows
  // mouse moves.
  if (part == Part::kThumb) {
    Notify(hwnd, bar, win::SB_THUMBTRACK, pos);
    return;
  }
  // The first step is sent before the timer starts, and no timer is set on a window its handler
  // destroyed.
  if (!Notify(hwnd, bar, CodeOf(part), 0)) return;
  win::SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
}

void TrackMove(HWND hwnd, int bar, POINT screen) {
  int along = 0;
  Geometry g;
  const Part under = PartAt(hwnd, bar, screen, &along, &g);
  int send = 0;
  bool notify = false, changed = false;
  {
    KernelLock lock(KernelMutex());
    Bar* b = BarOf(hwnd, bar);
    if (!b || b->part == Part::kNone) return;
    // For an arrow or the shaft, a move only notes whether the cursor is still over the part;
    // TrackTimer sends the repeats.
    if (b->part != Part::kThumb) {
      const bool over = under == b->part;
      changed = over != b->over;
      b->over = over;
    } else {
      const int shaft = g.length - 2 * g.arrow;
      const int room = shaft - g.thumb;
      const long long travel = static_cast<long long>(TopPosition(*b)) - b->min;
      // Without room or travel to drag in, the thumb returns to where it was taken.
      int next = b->grab_pos;
      if (room > 0 && travel > 0) {
        const long long offset = std::clamp(along - b->grab - g.arrow, 0, room);
        // Maps the thumb's pixel offset to a position, rounded to the nearest. In the example at
        // Lay, a cursor at 120 with grab 6 gives offset 98 and (98 * 91 + 76) / 152 = 59.
        next = b->min + static_cast<int>((offset * travel + room / 2) / room);
      }
      // Moves that stay within one position send nothing and draw nothing.
      if (next != b->track_pos) {
        b->track_pos = next;
        send = next;
        notify = changed = true;
      }
    }
  }
  if (changed) Redraw(hwnd, bar);
  if (notify) Notify(hwnd, bar, win::SB_THUMBTRACK, send);
}

void TrackTimer(HWND hwnd, int bar) {
  Part part = Part::kNone;
  bool over = false;
  {
    KernelLock lock(KernelMutex());
    Bar* b = BarOf(hwnd, bar);
    if (!b) return;
    part = b->part;
    over = b->over;
  }
  // Also stops a timer left over when the press ended inside the first message's handler.
  if (part == Part::kNone || part == Part::kThumb) {
    win::KillTimer(hwnd, kRepeatTimer);
    return;
  }
  // Setting the same id again replaces the longer first delay with the repeat interval. It comes
  // before Notify, after which the window may be gone.
  win::SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
  // Off the part the timer keeps running silently, so repeats resume when the cursor returns.
  if (over) Notify(hwnd, bar, CodeOf(part), 0);
}

void EndTrack(HWND hwnd, int bar) {
  Part part = Part::kNone;
  int track = 0;
  {
    KernelLock lock(KernelMutex());
    Bar* b = BarOf(hwnd, bar);
    if (!b || b->part == Part::kNone) return;
    part = b->part;
    track = b->track_pos;
    // Cleared before any message is sent, so a handler finds the press over and a nested EndTrack
    // does nothing. SIF_TRACKPOS answers pos from here on; the drop position travels in
    // SB_THUMBPOSITION.
    b->part = Part::kNone;
    b->over = false;
  }
  win::KillTimer(hwnd, kRepeatTimer);
  Redraw(hwnd, bar);
  if (part == Part::kThumb && !Notify(hwnd, bar, win::SB_THUMBPOSITION, track)) return;
  Notify(hwnd, bar, win::SB_ENDSCROLL, 0);
}

bool IsTracking(HWND hwnd, int bar) {
  KernelLock lock(KernelMutex());
  Bar* b = BarOf(hwnd, bar);
  return b && b->part != Part::kNone;
}

void TrackFrameBar(HWND hwnd, int bar, POINT screen) {
  BeginTrack(hwnd, bar, screen);
  // The first message's handler may have destroyed the window or ended the press, and the point
  // may have hit no part.
  if (!win::IsWindow(hwnd) || !IsTracking(hwnd, bar)) return;
  win::SetCapture(hwnd);
  win::MSG msg{};
  // Losing the capture to another window ends the drag as well.
  while (win::IsWindow(hwnd) && win::GetCapture() == hwnd && IsTracking(hwnd, bar)) {
    // The drag ends when the button is up and nothing is left to read.
    if (!platform::IsKeyDown(win::VK_LBUTTON) && !win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE)) break;
    if (win::GetMessage(&msg, nullptr, 0, 0) <= 0) {
      // A WM_QUIT taken by this inner loop is posted again so that the outer message loop still
      // gets it.
      win::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // The bar's own timer ticks and the mouse moves are used up here and do not reach the window
    // procedure; other messages are dispatched as usual.
    if (msg.message == win::WM_TIMER && msg.hwnd == hwnd && msg.wParam == kRepeatTimer) {
      TrackTimer(hwnd, bar);
      continue;
    }
    if (msg.message == win::WM_MOUSEMOVE || msg.message == win::WM_NCMOUSEMOVE) {
      TrackMove(hwnd, bar, msg.pt);
      continue;
    }
    if (msg.message == win::WM_LBUTTONUP || msg.message == win::WM_NCLBUTTONUP) break;
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  if (win::IsWindow(hwnd)) {
    // Whichever way the loop ended, the press is closed here, with its final messages. The window
    // is checked again by GetCapture, as their handlers may destroy it.
    EndTrack(hwnd, bar);
    if (win::GetCapture() == hwnd) win::ReleaseCapture();
  }
}

void PaintFrameBar(HWND hwnd, win::HDC dc, const RECT& rect, int bar) {
  Snapshot s;
  if (!Take(hwnd, bar, &s)) return;
  Paint(dc, rect, bar == win::SB_VERT, s, win::IsWindowEnabled(hwnd) != win::FALSE, nullptr);
}

}  // namespace platform::scroll

namespace win {

using platform::KernelLock;
using platform::KernelMutex;
using namespace platform::scroll;

// Stores the masked fields, brings them into range, and decides under the lock whether the bar
// must be shown, hidden, enabled or disabled; the window itself is changed only after the lock is
// released.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!info) return 0;
  int pos = 0;
  bool scrollable = false, enable_change = false, show_change = false, show = false;
  {
    KernelLock lock(KernelMutex());
    Bar* b = BarOf(hwnd, bar);
    if (!b) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (info->fMask & SIF_RANGE) {
      b->min = info->nMin;
      b->max = info->nMax;
    }
    if (info->fMask & SIF_PAGE) b->page = info->nPage;
    const long long span = static_cast<long long>(b->max) - b->min + 1;
    // A page is at most the whole range: 20 over 0 to 9 becomes 10, and an inverted range gives 0.
    if (static_cast<long long>(b->page) > span) b->page = static_cast<UINT>(std::max<long long>(span, 0));
    if (info->fMask & SIF_POS) b->pos = info->nPos;
    // Done even without SIF_POS, because a new range or page can leave the old position outside.
    b->pos = Clamp(*b, b->pos);
    pos = b->pos;
    scrollable = Scrollable(*b);
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
      // With nothing to scroll, SIF_DISABLENOSCROLL keeps the bar in view but disabled; otherwise
      // a frame bar is taken off, while a control stays.
      if (!scrollable && (info->fMask & SIF_DISABLENOSCROLL)) {
        enable_change = !b->disabled_no_scroll;
        b->disabled_no_scroll = true;
      } else if (!scrollable && bar != SB_CTL) {
        show_change = !b->hidden_no_scroll;
        b->hidden_no_scroll = true;
        show = false;
      } else if (scrollable) {
        enable_change = b->disabled_no_scroll;
        b->disabled_no_scroll = false;
        // A frame bar is put back only if it was taken off here for lack of range, so one hidden
        // through ShowScrollBar alone stays hidden.
        if (b->hidden_no_scroll) {
          b->hidden_no_scroll = false;
          show_change = true;
          show = true;
        }
      }
    }
  }
  if (show_change) SetFrameBarShown(hwnd, bar, show);
  // A change between enabled and disabled is drawn even when the caller asked for no redraw.
  if (redraw || enable_change) Redraw(hwnd, bar);
  return pos;
}

// Writes only the fields named in fMask and leaves the others as the caller set them.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return FALSE;
  KernelLock lock(KernelMutex());
  Bar* b = BarOf(hwnd, bar);
  if (!b) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (info->fMask & SIF_RANGE) {
    info->nMin = b->min;
    info->nMax = b->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b->page;
  if (info->fMask & SIF_POS) info->nPos = b->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->part == Part::kThumb ? b->track_pos : b->pos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw) {
  int previous = 0;
  {
    KernelLock lock(KernelMutex());
    Bar* b = BarOf(hwnd, bar);
    if (!b) return 0;
    previous = b->pos;
    // The new position is clamped, so a later GetScrollPos may differ from what was passed.
    b->pos = Clamp(*b, position);
  }
  if (redraw) Redraw(hwnd, bar);
  return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
  KernelLock lock(KernelMutex());
  Bar* b = BarOf(hwnd, bar);
  return b ? b->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw) {
  if (!IsWindow(hwnd)) return FALSE;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
  // Page and position are fitted to the new range, and a range with nothing to scroll takes a
  // frame bar off.
  SetScrollInfo(hwnd, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum) {
  // Starts at zero, so a failed call hands out 0 for both ends.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  const BOOL ok = GetScrollInfo(hwnd, bar, &info);
  if (minimum) *minimum = info.nMin;
  if (maximum) *maximum = info.nMax;
  return ok;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  // Changes only the style bit; hidden_no_scroll keeps its value for the next SetScrollInfo.
  if (bar == SB_HORZ || bar == SB_BOTH) SetFrameBarShown(hwnd, SB_HORZ, show != win::FALSE);
  if (bar == SB_VERT || bar == SB_BOTH) SetFrameBarShown(hwnd, SB_VERT, show != win::FALSE);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  bool changed = false;
  // SB_BOTH runs over the two frame bars, 0 and 1; another kind is a run of one.
  const int first = bar == static_cast<UINT>(SB_BOTH) ? SB_HORZ : static_cast<int>(bar);
  const int last = bar == static_cast<UINT>(SB_BOTH) ? SB_VERT : static_cast<int>(bar);
  {
    KernelLock lock(KernelMutex());
    for (int k = first; k <= last; ++k) {
      Bar* b = BarOf(hwnd, k);
      if (!b) return FALSE;
      // Compared before the store, and one differing bar is enough to answer TRUE.
      changed = changed || b->disabled_arrows != (arrows & ESB_DISABLE_BOTH);
      b->disabled_arrows = arrows & ESB_DISABLE_BOTH;
    }
  }
  for (int k = first; k <= last; ++k) Redraw(hwnd, k);
  return changed ? TRUE : FALSE;
}

}  // namespace win
