// The EDIT control's record of one window and its layout: what edit.cpp (messages, keys, mouse)
// and edit_paint.cpp (measures and painting) share.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/gdi/font_types.h"
#include "platform/controls/edit_rows.h"
#include "platform/controls/edit_text_model.h"
#include "platform/window/window_types.h"

namespace platform::controls {

inline constexpr win::UINT_PTR kCaretTimer = 0xED17;
inline constexpr win::UINT kCaretBlinkMs = 500;
// The gap between the client edge and the text.
inline constexpr int kEditMargin = 1;

struct EditState {
  win::HWND hwnd = nullptr;
  win::DWORD thread = 0;  // the window's thread
  EditTextModel model;
  win::DWORD limit = 32767;
  bool modified = false;
  bool focused = false;
  bool caret_shown = false;
  bool dragging = false;
  win::HFONT font = nullptr;  // null: the system font
  EditRows rows;
  // The caret sits at the end of its row rather than at the start of the row that goes on from it
  // (End, or a click past a wrapped row's end, puts it there).
  bool caret_at_row_end = false;
  std::size_t first_line = 0;  // the first row shown
  // The widest row in pixels, for the horizontal bar: taken whole when the rows are laid out, then
  // grown by the rows a change touches.
  int widest_row = 0;
  // What the frame bars were last given (max -1: never).
  struct BarShown {
    int max = -1;
    win::UINT page = 0;
    int pos = 0;
  } vertical_bar, horizontal_bar;
  int x_offset = 0;            // pixels scrolled to the left
  std::vector<int> tab_stops;  // dialog units; empty for the default
  int line_height = 16;
  int average_width = 8;
  std::array<int, 256> widths{};

  win::DWORD Style() const;
  bool Multiline() const;
  bool ReadOnly() const;
  // Whether the text is wrapped at the control's width: multi-line without ES_AUTOHSCROLL.
  bool Wraps() const;

  std::size_t RowCount() const { return rows.Count(model); }
  std::size_t RowStart(std::size_t row) const { return rows.Start(model, row); }
  std::size_t RowLength(std::size_t row) const { return rows.Length(model, row); }
  std::size_t RowFromChar(std::size_t position) const { return rows.FromChar(model, position); }
  std::string_view Row(std::size_t row) const { return std::string_view(model.text()).substr(RowStart(row), RowLength(row)); }
  // The row the caret shows on.
  std::size_t CaretRow() const;
};

// The rows laid out again from scratch (text, width, font, tab stops or style changed).
void LayOutRows(EditState& s);
// Lays the rows out again when the style or the width no longer match them.
void KeepRowsCurrent(EditState& s);
// The rows after the model replaced text[start, old_end) by text[start, new_end): the first and
// last row of the hard lines the change touched.
std::pair<std::size_t, std::size_t> UpdateRows(EditState& s, std::size_t start, std::size_t old_end, std::size_t new_end);
// How many rows there would be if the selection became insert.
std::size_t RowsAfter(const EditState& s, std::string_view insert);

// Measures: every byte's advance in the control's font and the line height, taken again when the
// font changes.
void MeasureFont(EditState& s);
// The bytes a row shows (password characters in place of text).
std::string ShownLine(const EditState& s, std::size_t row);
// The x of every position of a row (count + 1 entries), from the row's left end, tabs expanded.
std::vector<int> LinePositions(const EditState& s, std::size_t row);
// Where a row starts on the client area (alignment and scrolling applied).
int LineLeft(const EditState& s, std::size_t row, int line_width);
win::RECT FormatRect(const EditState& s);
std::size_t VisibleLines(const EditState& s);
// The position nearest a client point; *at_row_end tells whether it is the end of a row that
// goes on in the next.
std::size_t PositionAt(const EditState& s, int x, int y, bool* at_row_end = nullptr);
// The caret's client rectangle (one pixel wide, a line high).
win::RECT CaretRect(const EditState& s);
void InvalidateLines(const EditState& s, std::size_t first, std::size_t last);
void Paint(EditState& s);

}  // namespace platform::controls
