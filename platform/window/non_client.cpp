/*
 * Measures, paints and hit-tests the part of a window outside its client area: frame, caption,
 * menu bar, edges and scroll bars. LayoutFor turns styles and a size into rectangles relative to
 * the window's top left corner, and CalcSize, PaintFrame and HitTest share it, so what is drawn
 * and what is clicked agree. These callers first copy the window's state with Take under the
 * kernel lock, then draw or call out without holding it. RecalcClientArea stores the resulting
 * client area in the window record as insets.
 */
#include "platform/window/non_client.h"

#include <algorithm>
#include <string>

#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/frames.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/device_context.h"
#include "platform/window/menu_bar.h"
#include "platform/window/scroll_bars.h"
#include "platform/window/send_message.h"
#include "platform/window/system_metrics.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "platform/window/wm_state.h"

namespace platform::nc {
namespace {

using win::RECT;
using namespace platform::wm;

constexpr int kCornerReach = 18;                       // sizing corners along the frame

// Right and bottom are exclusive, so a point where two cells adjoin belongs to only one of them.
bool Holds(const RECT& r, win::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
RECT Inset(const RECT& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// The state of one window at one moment; the window may change or go away afterwards. The region
// is only the handle, not a copy of its contents. For a missing window or the desktop, found stays
// false and the rest keeps its defaults.
struct Snapshot {
  bool found = false;
  win::DWORD style = 0, ex_style = 0;
  win::UINT class_style = 0;
  int width = 0, height = 0;
  bool has_menu = false;
  bool same_thread = false;
  std::string text;
  win::LRESULT pushed = 0;
  win::HRGN region = nullptr;
};

Snapshot Take(win::HWND hwnd) {
  Snapshot s;
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w || w->IsDesktop()) return s;
  s.found = true;
  s.style = w->style;
  s.ex_style = w->ex_style;
  s.class_style = w->window_class ? w->window_class->style : 0;
  s.width = w->rect.right - w->rect.left;
  s.height = w->rect.bottom - w->rect.top;
  // A child window gets no menu bar, whatever its menu field holds.
  s.has_menu = w->menu && !(w->style & win::WS_CHILD);
  s.same_thread = w->thread_id == CurrentThreadRecord().id();
  s.text = w->text;
  s.pushed = w->pushed_button;
  s.region = w->region;
  return s;
}

int MenuHeightFor(win::HWND hwnd, const Snapshot& s) {
  if (!s.has_menu) return 0;
  // The bar's height is asked for a given width, so a layout without a menu is made first to find
  // that width. With a caption the two values are equal; without one, the window's width less the
  // frame decides.
  const Layout bare = LayoutFor(s.style, s.ex_style, s.width, s.height, 0);
  return win::MenuBarHeight(hwnd, std::max<int>(bare.caption.right - bare.caption.left,
                                                s.width - 2 * bare.frame_width));
}

win::HBRUSH Brush(int index) { return win::GetSysColorBrush(index); }

void Fill(win::HDC dc, const RECT& r, int colour) {
  if (!Empty(r)) win::FillRect(dc, &r, Brush(colour));
}

// One ring of width 1 just inside r.
void Ring(win::HDC dc, const RECT& r, int colour) {
  // The top and bottom rows take the full width and the side columns leave them out, so the
  // corners are filled once.
  Fill(dc, {r.left, r.top, r.right, r.top + 1}, colour);
  Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
  Fill(dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, colour);
  Fill(dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, colour);
}

win::HFONT CaptionFont() {
  // Made on first use from the stock GUI font and shared by every caption from then on, so a
  // caller must not delete it.
  static win::HFONT font = [] {
    win::LOGFONTA lf{};
    win::GetObjectA(win::GetStockObject(win::DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = win::FW_BOLD;
    return win::CreateFontIndirectA(&lf);
  }();
  return font;
}

enum class Glyph { kClose, kMinimize, kMaximize, kRestore };

// The glyph drawn in one colour, its box's top left at x, y; unit scales it down for small captions.
void DrawGlyph(win::HDC dc, Glyph glyph, int x, int y, bool small, int colour) {
  auto px = [&](int l, int t, int w, int h) { Fill(dc, {x + l, y + t, x + l + w, y + t + h}, colour); };
  switch (glyph) {
    case Glyph::kClose: {
      const int n = small ? 6 : 8;  // the X's diagonals, two pixels wide
      // For n = 8 the strokes start at columns 0 and 6, meet at column 3 in row 3 and end swapped
      // in row 6, which makes an X 8 pixels wide and 7 high.
      for (int i = 0; i < n - 1; ++i) {
        px(i, i, 2, 1);
        px(n - 2 - i, i, 2, 1);
      }
      break;
    }
    case Glyph::kMinimize: px(small ? 1 : 2, small ? 5 : 7, small ? 5 : 6, 2); break;
    case Glyph::kMaximize: {
      const int w = small ? 7 : 9, h = small ? 6 : 8;
      px(0, 0, w, 2);
      px(0, 2, 1, h - 2);
      px(w - 1, 2, 1, h - 2);
      px(0, h - 1, w, 1);
      break;
    }
    case Glyph::kRestore: {
      // The window behind, then the one in front.
      px(3, 0, 6, 2);
      // Of the window behind, only what the front one leaves visible is drawn. The front one
      // covers columns 0 to 5 from row 3 down, so the rear bottom edge is just columns 6 and 7.
      px(8, 2, 1, 3);
      px(6, 4, 2, 1);
      px(3, 2, 1, 1);
      px(0, 3, 6, 2);
      px(0, 5, 1, 4);
      px(5, 5, 1, 4);
      px(0, 8, 6, 1);
      break;
    }
  }
}

void DrawButton(win::HDC dc, const RECT& cell, Glyph glyph, bool enabled, bool pushed, bool small) {
  RECT face = ButtonFace(cell);
  win::DrawFrameControl(dc, &face, win::DFC_BUTTON, win::DFCS_BUTTONPUSH | (pushed ? win::DFCS_PUSHED : 0));
  const int box_w = small ? 7 : 9;
  const int box_h = small ? 7 : 8;
  // Centres the glyph's box, an odd pixel going to the right or bottom: a face 14 wide and a box
  // of 9 give an offset of 2, leaving 3 on the right. A pushed button then moves its glyph one
  // pixel down and right.
  int x = face.left + (face.right - face.left - box_w) / 2;
  int y = face.top + (face.bottom - face.top - box_h) / 2;
  if (pushed) {
    ++x;
    ++y;
  }
  if (enabled) {
    DrawGlyph(dc, glyph, x, y, small, win::COLOR_BTNTEXT);
  } else {
    // The highlight copy goes first, so that the grey glyph covers it where they overlap and only
    // a light rim shows.
    DrawGlyph(dc, glyph, x + 1, y + 1, small, win::COLOR_BTNHIGHLIGHT);
    DrawGlyph(dc, glyph, x, y, small, win::COLOR_GRAYTEXT);
  }
}

// The caption text cut to fit with an ellipsis.
void DrawCaptionText(win::HDC dc, const RECT& area, const std::string& text, bool active) {
  if (text.empty() || Empty(area)) return;
  win::HGDIOBJ old_font = win::SelectObject(dc, CaptionFont());
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, win::GetSysColor(active ? win::COLOR_CAPTIONTEXT : win::COLOR_INACTIVECAPTIONTEXT));
  const int room = area.right - area.left;
  auto width_of = [&](const std::string& t) {
    win::SIZE size{};
    win::GetTextExtentPoint32A(dc, t.data(), static_cast<int>(t.size()), &size);
    return size.cx;
  };
  std::string shown = text;
  if (width_of(shown) > room) {
    std::size_t keep = text.size();
    // Drops one byte at a time and measures again with the dots included. The text is not empty,
    // so keep starts at 1 or more and cannot wrap below 0. If nothing fits, the dots alone remain
    // and the clip rectangle cuts them.
    do {
      --keep;
      shown = text.substr(0, keep) + "...";
    } while (keep > 0 && width_of(shown) > room);
  }
  win::TEXTMETRICA tm{};
  win::GetTextMetricsA(dc, &tm);
  const int y = area.top + (area.bottom - area.top - tm.tmHeight) / 2;
  const RECT clip = area;
  win::ExtTextOutA(dc, area.left, y, win::ETO_CLIPPED, &clip, shown.data(), static_cast<win::UINT>(shown.size()),
                   nullptr);
  win::SelectObject(dc, old_font);
}

}  // namespace

// The part of a button's cell that is drawn. HitTest uses the whole cell, so a click in the margin
// around the face still counts.
RECT ButtonFace(const RECT& cell) { return {cell.left + 1, cell.top + 2, cell.right - 1, cell.bottom - 2}; }

Layout LayoutFor(win::DWORD style, win::DWORD ex_style, int width, int height, int menu_height) {
  using namespace metrics;
  Layout l;
  l.window = {0, 0, width, height};
  // Only one frame kind applies, the first that matches: a window with both WS_THICKFRAME and
  // WS_BORDER gets the sizing frame.
  if (style & win::WS_THICKFRAME) {
    l.frame = Layout::Frame::kSizing;
    l.frame_width = kSizingFrame;
  } else if ((style & win::WS_DLGFRAME) || (ex_style & win::WS_EX_DLGMODALFRAME)) {
    l.frame = Layout::Frame::kDialog;
    l.frame_width = kDialogFrame;
  } else if (style & win::WS_BORDER) {
    l.frame = Layout::Frame::kThin;
    l.frame_width = kBorder;
  }
  RECT r = Inset(l.window, l.frame_width);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. A test for any bit
  // would give a caption to a window that only has a border.
  if ((style & win::WS_CAPTION) == win::WS_CAPTION) {
    l.small_caption = (ex_style & win::WS_EX_TOOLWINDOW) != 0;
    const int h = l.small_caption ? kSmallCaption : kCaption;
    l.caption = {r.left, r.top, r.right, r.top + h};
    r.top += h;
    // The caption's last row is a dividing line outside the cells, so cells are h - 1 high and as
    // wide. They are handed out from the right: with h = 19 and bar.right = 200, close spans 182
    // to 200, maximize 164 to 182 and minimize 146 to 164. Without a close cell the other two move
    // to the right end.
    const int side = h - 1;
    const RECT bar{l.caption.left, l.caption.top, l.caption.right, l.caption.bottom - 1};
    int right = bar.right;
    if (style & win::WS_SYSMENU) {
      l.has_close = true;
      l.close_cell = {right - side, bar.top, right, bar.bottom};
      right = l.close_cell.left;
    }
    // Either style brings both buttons, and the one whose own style is missing is disabled. A
    // small caption gets neither.
    if (!l.small_caption && (style & (win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX))) {
      l.has_min = l.has_max = true;
      l.max_enabled = (style & win::WS_MAXIMIZEBOX) != 0;
      l.min_enabled = (style & win::WS_MINIMIZEBOX) != 0;
      l.max_cell = {right - side, bar.top, right, bar.bottom};
      l.min_cell = {l.max_cell.left - side, bar.top, l.max_cell.left, bar.bottom};
      right = l.min_cell.left;
    }
    int left = bar.left;
    if ((style & win::WS_SYSMENU) && !l.small_caption) {
      l.has_icon = true;
      l.icon_cell = {bar.left, bar.top, bar.left + side, bar.bottom};
      left = l.icon_cell.right;
    }
    // Leaves 2 pixels on each side; the maximum keeps the width from going negative when the cells
    // use up the caption.
    l.text = {left + 2, bar.top, std::max(left + 2, right - 2), bar.bottom};
  }
  if (menu_height > 0) {
    l.menu = {r.left, r.top, r.right, r.top + menu_height};
    r.top += menu_height;
  }
  // Noted before the edges are taken off, because PaintFrame draws them from this rectangle
  // inwards.
  l.edges = r;
  if (ex_style & win::WS_EX_CLIENTEDGE) l.client_edge = kEdge;
  if (ex_style & win::WS_EX_STATICEDGE) l.static_edge = kBorder;
  r = Inset(r, l.client_edge + l.static_edge);
  const bool v = (style & win::WS_VSCROLL) != 0, h = (style & win::WS_HSCROLL) != 0;
  // Each bar gives way to the other at the shared corner. If kScrollBar were 16 and r were 0, 0,
  // 100, 100 with both bars, the vertical one would be 84, 0, 100, 84, the horizontal one 0, 84,
  // 84, 100, the size box 84, 84, 100, 100 and the client area 84 by 84.
  if (v) {
    l.vscroll = {r.right - kScrollBar, r.top, r.right, r.bottom - (h ? kScrollBar : 0)};
    r.right -= kScrollBar;
  }
  if (h) {
    l.hscroll = {r.left, r.bottom - kScrollBar, r.right, r.bottom};
    r.bottom -= kScrollBar;
  }
  if (v && h) l.size_box = {r.right, r.bottom, r.right + kScrollBar, r.bottom + kScrollBar};
  // A window smaller than its own frame parts would get a client rectangle turned inside out; this
  // makes it empty instead.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  l.client = r;
  return l;
}

// Small icons come before big ones, so the class's small icon is preferred to the window's own big
// one. Answers null when none is set or the window is gone, and PaintFrame then leaves the icon
// cell blank.
win::HICON CaptionIcon(win::HWND hwnd) {
  KernelLock lock(KernelMutex());
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  if (w->small_icon) return w->small_icon;
  if (w->window_class && w->window_class->small_icon) return w->window_class->small_icon;
  if (w->big_icon) return w->big_icon;
  return w->window_class ? w->window_class->icon : nullptr;
}

// Replaces a proposed window rectangle with its client rectangle, in place. The flag tells which
// type the parameter points to; of NCCALCSIZE_PARAMS only the first rectangle is read and written.
win::LRESULT CalcSize(win::HWND hwnd, win::WPARAM calc_valid_rects, win::LPARAM param) {
  if (!param) return 0;
  RECT* rect = calc_valid_rects ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(param)->rgrc[0]
                                : reinterpret_cast<RECT*>(param);
  Snapshot s = Take(hwnd);
  if (!s.found) return 0;
  // The proposed size replaces the current one, since the question may be about a size the window
  // does not have yet.
  s.width = rect->right - rect->left;
  s.height = rect->bottom - rect->top;
  // The layout is relative to the window, so the rectangle's own origin is added back: a left of
  // 100 and a client.left of 4 give 104.
  const Layout l = LayoutFor(s.style, s.ex_style, s.width, s.height, MenuHeightFor(hwnd, s));
  *rect = {rect->left + l.client.left, rect->top + l.client.top, rect->left + l.client.right,
           rect->top + l.client.bottom};
  return 0;
}

// Works out the client area anew and stores it as insets in the order left, top, right, bottom.
// Answers true when the client size changed or no insets were stored before. Insets that shift the
// area without resizing it, say left 4 to 5 and right 4 to 3, repaint a visible window but answer
// false.
bool RecalcClientArea(win::HWND hwnd, bool new_window) {
  Snapshot s = Take(hwnd);
  if (!s.found) return false;
  RECT before_client{};
  int before[4] = {};
  RECT window{};
  bool had = false;
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) return false;
    window = w->rect;
    had = w->has_client_insets;
    std::copy(w->client_insets, w->client_insets + 4, before);
    before_client = ClientRectLocked(w);
  }
  int insets[4];
  // The window procedure is asked only on the window's own thread. For a window of another thread
  // the standard layout with a fixed menu bar height is used, so a handler's own reply to
  // WM_NCCALCSIZE has no part in it.
  if (s.same_thread) {
    if (new_window) {
      RECT r = window;
      // With FALSE the parameter is a single RECT, with TRUE an NCCALCSIZE_PARAMS, the same
      // distinction that CalcSize makes.
      win::SendMessage(hwnd, win::WM_NCCALCSIZE, win::FALSE, reinterpret_cast<win::LPARAM>(&r));
      insets[0] = r.left - window.left;
      insets[1] = r.top - window.top;
      insets[2] = window.right - r.right;
      insets[3] = window.bottom - r.bottom;
    } else {
      win::WINDOWPOS pos{hwnd, nullptr, window.left, window.top, window.right - window.left,
                         window.bottom - window.top, 0};
      win::NCCALCSIZE_PARAMS params{{window, window, window}, &pos};
      win::SendMessage(hwnd, win::WM_NCCALCSIZE, win::TRUE, reinterpret_cast<win::LPARAM>(&params));
      const RECT& r = params.rgrc[0];
      insets[0] = r.left - window.left;
      insets[1] = r.top - window.top;
      insets[2] = window.right - r.right;
      insets[3] = window.bottom - r.bottom;
    }
  } else {
    const Layout l = LayoutFor(s.style, s.ex_style, s.width, s.height, s.has_menu ? metrics::kMenuBar : 0);
    insets[0] = l.client.left;
    insets[1] = l.client.top;
    insets[2] = s.width - l.client.right;
    insets[3] = s.height - l.client.bottom;
  }
  KernelLock lock(KernelMutex());
  // Looked up again because the lock was free while the message was handled, and the window may
  // have been destroyed meanwhile.
  WindowRecord* w = FindWindowLocked(hwnd);
  if (!w) return false;
  std::copy(insets, insets + 4, w->client_insets);
  w->has_client_insets = true;
  const bool changed = !had || !std::equal(insets, insets + 4, before);
  const RECT after = ClientRectLocked(w);
  if (changed && (w->style & win::WS_VISIBLE)) InvalidateLocked(w, nullptr, true);
  if (w->style & win::WS_VISIBLE) MarkFrameDirtyLocked(w);  // the frame moved with the edges
  return changed && (after.right != before_client.right || after.bottom != before_client.bottom || !had);
}

// Draws from the outside in: frame, caption, menu bar, edges, scroll bars. A minimized window is
// left alone, and one with nothing to draw returns before a device context is taken. Once taken,
// the context is released at the end, so an added early return would have to release it too.
void PaintFrame(win::HWND hwnd, bool active) {
  const Snapshot s = Take(hwnd);
  if (!s.found || (s.style & win::WS_MINIMIZE)) return;
  const Layout l = LayoutFor(s.style, s.ex_style, s.width, s.height, MenuHeightFor(hwnd, s));
  const bool frameless = l.frame == Layout::Frame::kNone && Empty(l.caption) && Empty(l.menu) && !l.client_edge &&
                         !l.static_edge && Empty(l.vscroll) && Empty(l.hscroll);
  if (frameless) return;
  win::HDC dc = win::GetWindowDC(hwnd);
  if (!dc) return;
  RECT r = l.window;
  switch (l.frame) {
    case Layout::Frame::kSizing:
      win::DrawEdge(dc, &r, win::EDGE_RAISED, win::BF_RECT);
      // DrawEdge without BF_ADJUST leaves r unchanged, so both rings are counted from the window's
      // outer edge and lie just inside the two-pixel raised edge.
      Ring(dc, Inset(r, 2), active ? win::COLOR_ACTIVEBORDER : win::COLOR_INACTIVEBORDER);
      Ring(dc, Inset(r, 3), win::COLOR_3DFACE);
      break;
    case Layout::Frame::kDialog:
      win::DrawEdge(dc, &r, win::EDGE_RAISED, win::BF_RECT);
      Ring(dc, Inset(r, 2), win::COLOR_3DFACE);
      break;
    case Layout::Frame::kThin: Ring(dc, r, win::COLOR_WINDOWFRAME); break;
    case Layout::Frame::kNone: break;
  }
  if (!Empty(l.caption)) {
    const RECT bar{l.caption.left, l.caption.top, l.caption.right, l.caption.bottom - 1};
    Fill(dc, bar, active ? win::COLOR_ACTIVECAPTION : win::COLOR_INACTIVECAPTION);
    Fill(dc, {bar.left, bar.bottom, bar.right, l.caption.bottom}, win::COLOR_3DFACE);
    if (l.has_icon) {
      if (win::HICON icon = CaptionIcon(hwnd)) {
        const int side = metrics::kSmallIconSide;
        const int x = l.icon_cell.left + (l.icon_cell.right - l.icon_cell.left - side) / 2;
        const int y = l.icon_cell.top + (l.icon_cell.bottom - l.icon_cell.top - side) / 2;
        win::DrawIconEx(dc, x, y, icon, side, side, 0, nullptr, win::DI_NORMAL);
      }
    }
    DrawCaptionText(dc, l.text, s.text, active);
    // This affects only the drawing: HitTest still answers HTCLOSE over a greyed close button.
    const bool close_enabled = !(s.class_style & win::CS_NOCLOSE) && !win::IsSystemCloseGrayed(hwnd);
    if (l.has_close) {
      // The pushed button is stored as a hit-test code, so it is compared with the code that
      // HitTest gives for the same cell.
      DrawButton(dc, l.close_cell, Glyph::kClose, close_enabled, s.pushed == win::HTCLOSE, l.small_caption);
    }
    if (l.has_max) {
      DrawButton(dc, l.max_cell, (s.style & win::WS_MAXIMIZE) ? Glyph::kRestore : Glyph::kMaximize, l.max_enabled,
                 s.pushed == win::HTMAXBUTTON, false);
    }
    if (l.has_min) {
      DrawButton(dc, l.min_cell, Glyph::kMinimize, l.min_enabled, s.pushed == win::HTMINBUTTON, false);
    }
  }
  if (!Empty(l.menu)) {
    Fill(dc, l.menu, win::COLOR_MENU);
    win::PaintMenuBar(hwnd, dc, l.menu);
  }
  RECT e = l.edges;
  if (l.client_edge) {
    win::DrawEdge(dc, &e, win::EDGE_SUNKEN, win::BF_RECT);
    // The sunken client edge is the outer one; a static edge, if there is one too, is drawn inside
    // it, matching the sum taken off in LayoutFor.
    e = Inset(e, l.client_edge);
  }
  if (l.static_edge) win::DrawEdge(dc, &e, win::BDR_SUNKENOUTER, win::BF_RECT);
  if (!Empty(l.vscroll)) platform::scroll::PaintFrameBar(hwnd, dc, l.vscroll, win::SB_VERT);
  if (!Empty(l.hscroll)) platform::scroll::PaintFrameBar(hwnd, dc, l.hscroll, win::SB_HORZ);
  // Empty unless both scroll bars are present, and Fill skips an empty rectangle.
  Fill(dc, l.size_box, win::COLOR_3DFACE);
  win::ReleaseDC(hwnd, dc);
}

// Names the window part under a screen point. The order of the tests matters: the client area
// comes before the frame, and the cells come before the caption that contains them.
win::LRESULT HitTest(win::HWND hwnd, win::POINT screen) {
  const Snapshot s = Take(hwnd);
  if (!s.found) return win::HTNOWHERE;
  win::POINT origin{};
  {
    KernelLock lock(KernelMutex());
    WindowRecord* w = FindWindowLocked(hwnd);
    if (!w) return win::HTNOWHERE;
    origin = WindowOriginOnScreenLocked(w);
  }
  // Layout and region are both in window coordinates, so the point is converted once for all tests
  // below.
  const win::POINT p{screen.x - origin.x, screen.y - origin.y};
  const Layout l = LayoutFor(s.style, s.ex_style, s.width, s.height, MenuHeightFor(hwnd, s));
  if (!Holds(l.window, p)) return win::HTNOWHERE;
  if (s.region && !win::PtInRegion(s.region, p.x, p.y)) return win::HTNOWHERE;
  if (s.style & win::WS_MINIMIZE) return win::HTCAPTION;
  if (Holds(l.client, p)) return win::HTCLIENT;
  // Outside the inset rectangle means within the frame's own width. A maximized window answers
  // HTBORDER there, so its frame offers no sizing direction.
  if (l.frame == Layout::Frame::kSizing && !Holds(Inset(l.window, l.frame_width), p)) {
    if (s.style & win::WS_MAXIMIZE) return win::HTBORDER;
    // A corner reaches kCornerReach pixels along both sides. With a frame of 4 on a window 200 by
    // 100, the points 10, 1 and 1, 10 are the top left corner, while 50, 1 is the top edge. The
    // corners are tested first, as the plain edge tests would match there too.
    const bool left = p.x < kCornerReach, right = p.x >= s.width - kCornerReach;
    const bool top = p.y < kCornerReach, bottom = p.y >= s.height - kCornerReach;
    const bool on_left = p.x < l.frame_width, on_right = p.x >= s.width - l.frame_width;
    const bool on_top = p.y < l.frame_width, on_bottom = p.y >= s.height - l.frame_width;
    if ((on_top && left) || (on_left && top)) return win::HTTOPLEFT;
    if ((on_top && right) || (on_right && top)) return win::HTTOPRIGHT;
    if ((on_bottom && left) || (on_left && bottom)) return win::HTBOTTOMLEFT;
    if ((on_bottom && right) || (on_right && bottom)) return win::HTBOTTOMRIGHT;
    if (on_top) return win::HTTOP;
    if (on_bottom) return win::HTBOTTOM;
    if (on_left) return win::HTLEFT;
    return win::HTRIGHT;
  }
  if (Holds(l.caption, p)) {
    if (l.has_icon && Holds(l.icon_cell, p)) return win::HTSYSMENU;
    if (l.has_close && Holds(l.close_cell, p)) return win::HTCLOSE;
    // A disabled maximize or minimize button still answers its own code, because has_max and
    // has_min do not depend on the enabled flags.
    if (l.has_max && Holds(l.max_cell, p)) return win::HTMAXBUTTON;
    if (l.has_min && Holds(l.min_cell, p)) return win::HTMINBUTTON;
    return win::HTCAPTION;
  }
  if (Holds(l.menu, p)) return win::HTMENU;
  if (Holds(l.vscroll, p)) return win::HTVSCROLL;
  if (Holds(l.hscroll, p)) return win::HTHSCROLL;
  // The square between the scroll bars acts as a sizing corner only if the window has a sizing
  // frame.
  if (Holds(l.size_box, p)) return (s.style & win::WS_THICKFRAME) ? win::HTBOTTOMRIGHT : win::HTNOWHERE;
  // What remains is a dialog or thin frame, or the client and static edges.
  return win::HTBORDER;
}

}  // namespace platform::nc
