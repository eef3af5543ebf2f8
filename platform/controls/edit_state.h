// The EDIT control's record of one window and its layout: what edit.cpp (messages, keys, mouse)
// and edit_paint.cpp (measures and painting) share.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/gdi/font_types.h"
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
  std::size_t first_line = 0;
  int x_offset = 0;            // pixels scrolled to the left
  std::vector<int> tab_stops;  // dialog units; empty for the default
  int line_height = 16;
  int average_width = 8;
  std::array<int, 256> widths{};

  win::DWORD Style() const;
  bool Multiline() const;
  bool ReadOnly() const;
};

// Measures: every byte's advance in the control's font and the line height, taken again when the
// font changes.
void MeasureFont(EditState& s);
// The bytes a line shows (password characters in place of text).
std::string ShownLine(const EditState& s, std::size_t line);
// The x of every position of a line (count + 1 entries), from the line's left end, tabs expanded.
std::vector<int> LinePositions(const EditState& s, std::size_t line);
// Where a line starts on the client area (alignment and scrolling applied).
int LineLeft(const EditState& s, std::size_t line, int line_width);
win::RECT FormatRect(const EditState& s);
std::size_t VisibleLines(const EditState& s);
// The position nearest a client point.
std::size_t PositionAt(const EditState& s, int x, int y);
// The caret's client rectangle (one pixel wide, a line high).
win::RECT CaretRect(const EditState& s);
void InvalidateLines(const EditState& s, std::size_t first, std::size_t last);
void Paint(EditState& s);

}  // namespace platform::controls
