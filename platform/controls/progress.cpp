/*
 * Draws a progress bar and keeps its range, position and step in a heap-allocated record attached
 * to the window as a property. The record is created at WM_NCCREATE and freed at WM_NCDESTROY, and
 * the window procedure looks it up for the messages between. Range and position messages update
 * the record and invalidate the window; the next WM_PAINT then turns the position into a filled
 * length. RegisterProgressClass must succeed before such a window can be created.
 */
#include "platform/controls/progress.h"

#include <algorithm>

#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/system_colours.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/painting.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_properties.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"

namespace platform::controls {
namespace {

using namespace win;

constexpr const char* kStateProperty = "ProgressState";

struct Progress {
  int min = 0, max = 100;
  int pos = 0;
  int step = 10;
};

Progress* StateOf(HWND hwnd) { return static_cast<Progress*>(GetProp(hwnd, kStateProperty)); }

// Orders the limits first because std::clamp needs low <= high, and PBM_SETRANGE accepts a minimum
// above the maximum.
int Clamp(const Progress& p, int pos) { return std::clamp(pos, std::min(p.min, p.max), std::max(p.min, p.max)); }

void Paint(HWND hwnd, const Progress& p) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  // BF_ADJUST shrinks r to the inside of the edge, so the bar is measured from there, less a
  // one-pixel gap.
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  const bool vertical = (style & PBS_VERTICAL) != 0;
  const long long span = static_cast<long long>(p.max) - p.min;
  const int length = vertical ? r.bottom - r.top : r.right - r.left;
  // Multiplies in 64 bits before dividing, so a wide range cannot overflow: position 25 in 0..100
  // over 200 pixels fills 50. An empty or inverted range draws no bar.
  const int filled = span > 0 && length > 0 ? static_cast<int>((static_cast<long long>(p.pos) - p.min) * length / span) : 0;
  HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
  // Takes distances along the bar; a vertical one is measured up from the bottom edge.
  auto part = [&](int from, int to) {
    RECT cell = vertical ? RECT{r.left, r.bottom - to, r.right, r.bottom - from} : RECT{r.left + from, r.top, r.left + to, r.bottom};
    if (cell.right > cell.left && cell.bottom > cell.top) FillRect(dc, &cell, bar);
  };
  if (style & PBS_SMOOTH) {
    part(0, filled);
  } else {
    // Blocks two thirds of the bar's thickness long, two pixels apart; the last one shows whole.
    const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    const int block = std::max(2, thickness * 2 / 3);
    // With a thickness of 15, blocks are 10 long and start at 0, 12, 24; a fill of 25 therefore
    // draws the third to 34, cut only by the bar's end.
    for (int at = 0; at < filled; at += block + 2) part(at, std::min(at + block, length));
  }
  EndPaint(hwnd, &ps);
}

LRESULT Previous(int value) { return static_cast<LRESULT>(value); }

}  // namespace

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetProp(hwnd, kStateProperty, new Progress);
    return DefWindowProc(hwnd, message, wparam, lparam);
  }
  Progress* p = StateOf(hwnd);
  // Messages that arrive before WM_NCCREATE or after the record is gone get default handling.
  if (!p) return DefWindowProc(hwnd, message, wparam, lparam);
  auto changed = [&](int before) {
    if (before != p->pos) InvalidateRect(hwnd, nullptr, FALSE);
  };
  switch (message) {
    case WM_NCDESTROY:
      // Detached before the delete, so a later lookup yields null and not a dangling pointer.
      RemoveProp(hwnd, kStateProperty);
      delete p;
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_PAINT: Paint(hwnd, *p); return 0;
    // Reports the background as erased, since Paint fills the whole client area itself; this
    // avoids flicker.
    case WM_ERASEBKGND: return 1;
    case PBM_SETRANGE: {
      const LRESULT old = static_cast<LRESULT>((p->min & 0xFFFF) | ((p->max & 0xFFFF) << 16));
      // The two limits are signed 16-bit words.
      p->min = static_cast<short>(LOWORD(lparam));
      p->max = static_cast<short>(HIWORD(lparam));
      p->pos = Clamp(*p, p->pos);
      // Repaints even if the position is unchanged, because its share of the range may differ: 50
      // is half of 0..100 but a quarter of 0..200.
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE: {
      if (lparam) *reinterpret_cast<PBRANGE*>(lparam) = {p->min, p->max};
      return wparam ? p->min : p->max;
    }
    case PBM_SETPOS: {
      const int before = p->pos;
      p->pos = Clamp(*p, static_cast<int>(wparam));
      changed(before);
      return Previous(before);
    }
    case PBM_DELTAPOS: {
      const int before = p->pos;
      p->pos = Clamp(*p, static_cast<int>(static_cast<long long>(p->pos) + static_cast<int>(wparam)));
      changed(before);
      return Previous(before);
    }
    case PBM_SETSTEP: {
      const int before = p->step;
      p->step = static_cast<int>(wparam);
      return Previous(before);
    }
    case PBM_STEPIT: {
      const int before = p->pos;
      const long long span = static_cast<long long>(p->max) - p->min;
      long long next = static_cast<long long>(p->pos) + p->step;
      // Stepping past a limit wraps round and keeps the excess: in 0..100 with step 10, 95 goes to
      // 5, while 90 stops at exactly 100 first. A negative step mirrors this, so 5 with step -10
      // goes to 95. The first test also keeps span from being a zero divisor.
      if (span <= 0) {
        next = p->min;
      } else if (next > p->max) {
        next = p->min + (next - p->min) % span;
      } else if (next < p->min) {
        next = p->max - (p->min - next) % span;
      }
      p->pos = static_cast<int>(next);
      changed(before);
      return Previous(before);
    }
    case PBM_GETPOS: return p->pos;
    default: return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

bool RegisterProgressClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = &ProgressProc;
  wc.lpszClassName = kProgressClass;
  // An existing class counts as success, so repeated calls are harmless.
  return RegisterClass(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace platform::controls
