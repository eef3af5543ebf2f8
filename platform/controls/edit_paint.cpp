// The EDIT control's measures and painting in the classic look: the parent chooses the colours
// through WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC for a read-only or disabled control), the selection
// is drawn in the highlight colours while the control has the focus (always with ES_NOHIDESEL),
// and the caret is an inverted bar. Only the lines inside the paint area are drawn.
#include <algorithm>

#include "platform/controls/edit_messages.h"
#include "platform/controls/edit_state.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/raster_ops.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text_calls.h"
#include "platform/window/device_context.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_rects.h"
#include "platform/window/window_styles.h"
#include "platform/window/window_text.h"

namespace platform::controls {
namespace {

// Turns byte offsets in the text into pixels and back, and draws the result. MeasureFont fills the
// byte widths and line height that layout, hit testing and painting read, so it has to run before
// them; LayOutRows then builds the rows, and UpdateRows adjusts them after an edit. PositionAt,
// CaretRect and Paint all take their x values from LinePositions and LineLeft, which keeps clicks,
// caret and glyphs in agreement. Style and client size are read from the window each time, so
// KeepRowsCurrent compares them with the stored layout and rebuilds it when wrapping has changed.
win::HGDIOBJ FontOf(const EditState& s) {
  return s.font ? static_cast<win::HGDIOBJ>(s.font) : win::GetStockObject(win::SYSTEM_FONT);
}

// The distance from x, counted from the line's own left edge, to the next tab stop. Up to one stop
// is a repeating interval: with an average width of 8 the default 32 units make 64 pixels, so a
// tab at x = 70 advances 58. Two or more stops are absolute positions, and the first one beyond x
// wins.
int TabWidth(const EditState& s, int x) {
  // The floor of 1 keeps the remainder below from dividing by zero.
  const auto pixels = [&](int units) { return std::max(1, units * s.average_width / 4); };
  if (s.tab_stops.size() > 1) {
    for (int stop : s.tab_stops) {
      if (pixels(stop) > x) return pixels(stop) - x;
    }
    // Past the last stop, tabs go by the last stop's spacing... as one space when it gives none.
    return std::max(s.widths[' '], 1);
  }
  const int every = pixels(s.tab_stops.empty() ? kEditDefaultTabStop : s.tab_stops[0]);
  return every - x % every;
}

void Clip(win::RECT* r, const win::RECT& to) {
  r->left = std::max(r->left, to.left);
  r->top = std::max(r->top, to.top);
  r->right = std::min(r->right, to.right);
  r->bottom = std::min(r->bottom, to.bottom);
  // Rectangles that don't overlap collapse to zero size instead of turning inside out, so callers
  // can test for an empty result.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

// A byte's advance as the control shows it.
class ShownMeasure : public RowMeasure {
 public:
  // The style is read once here, so one measure stays consistent over a whole layout pass. It
  // holds a reference to the state and must not outlive it.
  explicit ShownMeasure(const EditState& s) : s_(s), password_((s.Style() & win::ES_PASSWORD) != 0), tabs_(s.Multiline()) {}
  int Advance(unsigned char byte, int x) const override {
    // Checked before tabs, so a tab in a password field is as wide as the asterisk drawn for it.
    if (password_) return s_.widths['*'];
    return tabs_ && byte == '\t' ? TabWidth(s_, x) : s_.widths[byte];
  }

 private:
  const EditState& s_;
  bool password_, tabs_;
};

int WrapWidth(const EditState& s) {
  const win::RECT r = FormatRect(s);
  return static_cast<int>(r.right - r.left);
}

}  // namespace

win::DWORD EditState::Style() const { return static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE)); }
bool EditState::Multiline() const { return (Style() & win::ES_MULTILINE) != 0; }
bool EditState::ReadOnly() const { return (Style() & win::ES_READONLY) != 0; }
bool EditState::Wraps() const {
  const win::DWORD style = Style();
  return (style & win::ES_MULTILINE) && !(style & win::ES_AUTOHSCROLL);
}

// At a soft wrap one offset names two places. If row 1 continues row 0 and starts at 10, caret 10
// is either the end of row 0 or the start of row 1; caret_at_row_end picks the first. After a hard
// line break Continues is false and the flag has no effect.
std::size_t EditState::CaretRow() const {
  const std::size_t caret = model.caret();
  const std::size_t row = RowFromChar(caret);
  if (caret_at_row_end && row > 0 && caret == RowStart(row) && rows.Continues(model, row)) return row - 1;
  return row;
}

void LayOutRows(EditState& s) {
  s.rows.Rebuild(s.model, s.Wraps(), WrapWidth(s), ShownMeasure(s));
  const std::size_t count = s.RowCount();
  // The text may have shrunk below the scroll position. The subtraction relies on there being at
  // least one row, even for empty text.
  if (s.first_line >= count) s.first_line = count - 1;
  // Wrapped rows are laid out to the window's width, so a leftover horizontal offset would only
  // hide their start.
  if (s.rows.wrapping()) s.x_offset = 0;
  s.widest_row = 0;
  // Measuring every row is costly, so it is done only when a horizontal scroll bar needs the
  // width.
  if (s.Style() & win::WS_HSCROLL) {
    for (std::size_t row = 0; row < count; ++row) s.widest_row = std::max(s.widest_row, LinePositions(s, row).back());
  }
}

void KeepRowsCurrent(EditState& s) {
  const bool wrap = s.Wraps();
  // The width matters only while wrapping; resizing an unwrapped control leaves its rows valid.
  if (wrap != s.rows.wrapping() || (wrap && WrapWidth(s) != s.rows.width())) {
    LayOutRows(s);
    win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  }
}

// Re-lays the rows affected by replacing start..old_end with text that now ends at new_end, and
// returns the first and last touched row, both inclusive. The model must already hold the new
// text.
std::pair<std::size_t, std::size_t> UpdateRows(EditState& s, std::size_t start, std::size_t old_end, std::size_t new_end) {
  const auto touched = s.rows.Update(s.model, start, old_end, new_end, ShownMeasure(s));
  if (s.Style() & win::WS_HSCROLL) {
    for (std::size_t row = touched.first; row <= touched.second; ++row) {
      // This only raises the maximum. Shortening the widest row leaves the old value standing
      // until LayOutRows starts again from 0.
      s.widest_row = std::max(s.widest_row, LinePositions(s, row).back());
    }
  }
  return touched;
}

// Counts the rows there would be if insert replaced the selection, leaving model and layout
// unchanged, so an edit can be judged before it is made.
std::size_t RowsAfter(const EditState& s, std::string_view insert) {
  return s.rows.CountAfter(s.model, s.model.selection_start(), s.model.selection_end(), insert, ShownMeasure(s));
}

void MeasureFont(EditState& s) {
  win::HDC dc = win::GetDC(s.hwnd);
  // Without a device context the previous measures stay in force.
  if (!dc) return;
  win::HGDIOBJ old = win::SelectObject(dc, FontOf(s));
  win::TEXTMETRICA metrics{};
  win::GetTextMetricsA(dc, &metrics);
  // Hit testing and VisibleLines divide by the line height, so it must not be 0.
  s.line_height = std::max<int>(1, metrics.tmHeight);
  s.average_width = std::max<int>(1, metrics.tmAveCharWidth);
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    win::SIZE size{};
    win::GetTextExtentPoint32A(dc, &c, 1, &size);
    s.widths[static_cast<std::size_t>(b)] = size.cx;
  }
  // The control's font has to be out of the device context before that is released.
  win::SelectObject(dc, old);
  win::ReleaseDC(s.hwnd, dc);
}

// Has exactly one character per byte of the row, so its indexes also fit LinePositions.
std::string ShownLine(const EditState& s, std::size_t row) {
  std::string_view text = s.Row(row);
  if (s.Style() & win::ES_PASSWORD) return std::string(text.size(), '*');
  return std::string(text);
}

// Entry i is the left edge of byte i and the extra last entry is the row's width, so back() is
// valid even for an empty row. Positions build on each other because a tab's width depends on
// where it starts: with 8-pixel characters and default tabs, "ab", a tab and "c" give 0, 8, 16,
// 64, 72.
std::vector<int> LinePositions(const EditState& s, std::size_t row) {
  const std::string_view text = s.Row(row);
  const ShownMeasure measure(s);
  std::vector<int> x(text.size() + 1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) x[i + 1] = x[i] + measure.Advance(static_cast<unsigned char>(text[i]), x[i]);
  return x;
}

win::RECT FormatRect(const EditState& s) {
  win::RECT client{};
  win::GetClientRect(s.hwnd, &client);
  // In a window smaller than its margins, right and bottom are held at left and top, so width and
  // height never go negative.
  return {client.left + kEditMargin, client.top + kEditMargin, std::max(client.left + kEditMargin, client.right - kEditMargin),
          std::max(client.top + kEditMargin, client.bottom - kEditMargin)};
}

std::size_t VisibleLines(const EditState& s) {
  const win::RECT r = FormatRect(s);
  // Counts whole lines only: a height of 50 with 16-pixel lines gives 3. The minimum of 1 covers a
  // window too low for even one.
  return std::max<std::size_t>(1, static_cast<std::size_t>((r.bottom - r.top) / s.line_height));
}

int LineLeft(const EditState& s, std::size_t /*line*/, int line_width) {
  const win::RECT r = FormatRect(s);
  const int room = r.right - r.left;
  int left = r.left - s.x_offset;
  const win::DWORD style = s.Style();
  // A line wider than the room starts at the left edge instead of being pushed out beyond it. With
  // room for 100 pixels, a 40-pixel line is shifted by 30 when centred and by 60 when
  // right-aligned.
  if (style & win::ES_CENTER) left += std::max(0, (room - line_width) / 2);
  else if (style & win::ES_RIGHT) left += std::max(0, room - line_width);
  return left;
}

std::size_t PositionAt(const EditState& s, int x, int y, bool* at_row_end) {
  const win::RECT r = FormatRect(s);
  std::size_t line = 0;
  if (s.Multiline()) {
    // The test for y above the text is needed because integer division rounds towards zero and
    // would turn a small negative distance into row 0. Such a point selects the line just above
    // the first visible one.
    const int row = y < r.top ? -1 : (y - r.top) / s.line_height;
    if (row < 0) line = s.first_line > 0 ? s.first_line - 1 : 0;
    else line = std::min(s.RowCount() - 1, s.first_line + static_cast<std::size_t>(row));
  }
  const std::vector<int> xs = LinePositions(s, line);
  const int left = LineLeft(s, line, xs.back());
  std::size_t best = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // A byte is passed once x reaches its rounded middle. With edges 0, 8, 16 the limits are 4 and
    // 12, so x = 3 gives position 0 and x = 4 gives position 1.
    if (x - left >= (i + 1 < xs.size() ? (xs[i] + xs[i + 1] + 1) / 2 : xs[i])) best = i + 1 < xs.size() ? i + 1 : i;
  }
  best = std::min(best, xs.size() - 1);
  // Tells the caller that the point was at the end of a soft-wrapped row, which the returned
  // offset alone can't distinguish from the start of the next row.
  if (at_row_end) *at_row_end = best == xs.size() - 1 && line + 1 < s.RowCount() && s.rows.Continues(s.model, line + 1);
  return s.RowStart(line) + best;
}

// The rectangle is in client coordinates and may lie outside the window when the caret's row is
// scrolled away; row is then negative or past the bottom. Paint clips it.
win::RECT CaretRect(const EditState& s) {
  const std::size_t caret = s.model.caret();
  const std::size_t line = s.CaretRow();
  const std::vector<int> xs = LinePositions(s, line);
  const int x = LineLeft(s, line, xs.back()) + xs[std::min(caret - s.RowStart(line), xs.size() - 1)];
  const win::RECT r = FormatRect(s);
  const int row = static_cast<int>(line) - static_cast<int>(s.first_line);
  const int top = r.top + row * s.line_height;
  return {x, top, x + 1, top + s.line_height};
}

void InvalidateLines(const EditState& s, std::size_t first, std::size_t last) {
  win::RECT client{};
  win::GetClientRect(s.hwnd, &client);
  const win::RECT r = FormatRect(s);
  if (!s.Multiline()) {
    win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
    return;
  }
  const long top_row = static_cast<long>(first) - static_cast<long>(s.first_line);
  // The largest size_t as last means "to the end of the window"; the large row number puts the
  // bottom beyond the client area before it is limited.
  const long bottom_row = last == static_cast<std::size_t>(-1) ? 1L << 20
                                                                 : static_cast<long>(last) - static_cast<long>(s.first_line) + 1;
  win::RECT area{client.left, static_cast<win::LONG>(std::max<long>(client.top, r.top + top_row * s.line_height)), client.right,
                 static_cast<win::LONG>(std::min<long>(client.bottom, r.top + bottom_row * s.line_height))};
  // The margins belong to no row, so they are included when the range reaches the first visible
  // line or the end.
  if (first <= s.first_line) area.top = client.top;
  if (last == static_cast<std::size_t>(-1)) area.bottom = client.bottom;
  // No background erase is requested, since Paint fills the area itself.
  if (area.bottom > area.top) win::InvalidateRect(s.hwnd, &area, win::FALSE);
}

void Paint(EditState& s) {
  win::PAINTSTRUCT ps{};
  win::HDC dc = win::BeginPaint(s.hwnd, &ps);
  if (!dc) return;
  const win::DWORD style = s.Style();
  const bool disabled = (style & win::WS_DISABLED) != 0;
  const bool as_static = disabled || (style & win::ES_READONLY);
  win::HGDIOBJ old_font = win::SelectObject(dc, FontOf(s));
  // Default colours go in before the parent is asked, so a parent that sets none still leaves
  // usable ones.
  win::SetTextColor(dc, win::GetSysColor(disabled ? win::COLOR_GRAYTEXT : win::COLOR_WINDOWTEXT));
  win::SetBkColor(dc, win::GetSysColor(as_static ? win::COLOR_BTNFACE : win::COLOR_WINDOW));
  win::SetBkMode(dc, win::OPAQUE);
  auto brush = reinterpret_cast<win::HBRUSH>(win::SendMessage(
      win::GetParent(s.hwnd), as_static ? win::WM_CTLCOLORSTATIC : win::WM_CTLCOLOREDIT, reinterpret_cast<win::WPARAM>(dc),
      reinterpret_cast<win::LPARAM>(s.hwnd)));
  if (!brush) brush = win::GetSysColorBrush(as_static ? win::COLOR_BTNFACE : win::COLOR_WINDOW);
  // Set again after the message, so disabled text is grey whatever the parent chose.
  if (disabled) win::SetTextColor(dc, win::GetSysColor(win::COLOR_GRAYTEXT));
  // Setting a colour returns the previous one; swapping in 0 and putting the value back reads what
  // the parent selected.
  const win::COLORREF text_colour = win::SetTextColor(dc, 0);
  const win::COLORREF back_colour = win::SetBkColor(dc, 0);
  win::SetTextColor(dc, text_colour);
  win::SetBkColor(dc, back_colour);

  win::FillRect(dc, &ps.rcPaint, brush);
  const win::RECT r = FormatRect(s);
  const bool show_selection = s.model.has_selection() && (s.focused || (style & win::ES_NOHIDESEL));
  const std::size_t sel_start = s.model.selection_start();
  const std::size_t sel_end = s.model.selection_end();
  const std::size_t lines = s.Multiline() ? s.RowCount() : 1;
  win::RECT clip = r;
  for (std::size_t line = s.first_line; line < lines; ++line) {
    const int top = r.top + static_cast<int>(line - s.first_line) * s.line_height;
    if (top >= r.bottom || top >= ps.rcPaint.bottom) break;
    if (top + s.line_height <= ps.rcPaint.top) continue;
    const std::string shown = ShownLine(s, line);
    const std::vector<int> xs = LinePositions(s, line);
    const int left = LineLeft(s, line, xs.back());
    const std::size_t start = s.RowStart(line);
    // Runs of bytes without tabs, each drawn in its colours.
    std::size_t i = 0;
    // Each run has one selection state and holds either a single tab or no tab. For a row starting
    // at 10 with six letters and selection 12 to 14, the runs are two letters each. The first byte
    // always matches its own state, so j moves past i and the loop ends.
    while (i < shown.size()) {
      const bool selected = show_selection && start + i >= sel_start && start + i < sel_end;
      std::size_t j = i;
      const bool tab = shown[i] == '\t' && s.Multiline();
      if (tab) {
        j = i + 1;
      } else {
        while (j < shown.size() && !(shown[j] == '\t' && s.Multiline()) &&
               (show_selection && start + j >= sel_start && start + j < sel_end) == selected) {
          ++j;
        }
      }
      win::RECT cell{left + xs[i], top, left + xs[j], top + s.line_height};
      Clip(&cell, clip);
      win::SetTextColor(dc, selected ? win::GetSysColor(win::COLOR_HIGHLIGHTTEXT) : text_colour);
      win::SetBkColor(dc, selected ? win::GetSysColor(win::COLOR_HIGHLIGHT) : back_colour);
      if (tab) {
        // An empty string with the opaque flag just fills the cell with the highlight colour. An
        // unselected tab needs nothing, as the background brush has already covered it.
        if (selected) win::ExtTextOutA(dc, cell.left, top, win::ETO_OPAQUE | win::ETO_CLIPPED, &cell, "", 0, nullptr);
      } else {
        // Drawing starts at the unclipped x, so a run scrolled partly out on the left is cut off
        // there rather than shifted.
        win::ExtTextOutA(dc, left + xs[i], top, win::ETO_OPAQUE | win::ETO_CLIPPED, &cell, shown.data() + i,
                         static_cast<win::UINT>(j - i), nullptr);
      }
      i = j;
    }
  }
  win::SetTextColor(dc, text_colour);
  win::SetBkColor(dc, back_colour);
  // Comes after all text because it inverts the pixels already drawn.
  if (s.focused && s.caret_shown) {
    win::RECT caret = CaretRect(s);
    Clip(&caret, clip);
    if (caret.right > caret.left && caret.bottom > caret.top) {
      win::PatBlt(dc, caret.left, caret.top, caret.right - caret.left, caret.bottom - caret.top, win::DSTINVERT);
    }
  }
  win::SelectObject(dc, old_font);
  win::EndPaint(s.hwnd, &ps);
}

}  // namespace platform::controls
