// The EDIT window class: the messages, the keys and the mouse over the control's text model.
// Every change is followed by the least redraw that shows it (the lines it touched, or every line
// below when the count of lines changed) and by the notifications to the parent.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <string>

#include "platform/controls/control_records.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/edit_state.h"
#include "platform/base/error_codes.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/system/char_case.h"
#include "platform/system/clipboard.h"
#include "platform/window/activation.h"
#include "platform/window/capture.h"
#include "platform/window/cursor_icon.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/key_state.h"
#include "platform/window/painting.h"
#include "platform/window/send_message.h"
#include "platform/window/timers.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

namespace platform::controls {
namespace {

// The largest size_t serves as "no row" in kNoRows and, as the last row given to InvalidateLines,
// as "down to the end".
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Every control's record, by window.
ControlRecords<EditState>& States() {
  // The table is allocated once and never deleted, so it can still be used while static objects
  // are destroyed at exit.
  static auto* table = new ControlRecords<EditState>;
  return *table;
}

// The pointer is borrowed: the table owns the record, and the pointer dies when TakeState removes
// it or a new record for the same handle replaces it.
EditState* StateOf(win::HWND hwnd) { return States().Find(hwnd); }
void AddState(std::unique_ptr<EditState> state) { States().Add(std::move(state)); }
std::unique_ptr<EditState> TakeState(win::HWND hwnd) { return States().Take(hwnd); }

void Notify(const EditState& s, win::WORD code) {
  win::HWND parent = win::GetParent(s.hwnd);
  if (!parent) return;
  // The id shares wParam with the notification code, so only its low 16 bits are sent.
  const int id = static_cast<int>(win::GetWindowLong(s.hwnd, win::GWL_ID));
  win::SendMessage(parent, win::WM_COMMAND, win::MAKEWPARAM(id & 0xFFFF, code), reinterpret_cast<win::LPARAM>(s.hwnd));
}

// What a change started from, so that its end redraws only what it touched.
struct Before {
  // The selection bounds are character offsets into the text as it was; line_count and first_line
  // count rows as shown, which differ from hard lines when the text wraps.
  std::size_t selection_start, selection_end, line_count, first_line;
  int x_offset;
  win::RECT caret;
};

// Every change but a move that asks for it puts the caret at the start of a row that goes on.
Before Snapshot(EditState& s) {
  // The caret rectangle is taken before caret_at_row_end is cleared, so it names the place where
  // the caret was last drawn. A caller that wants the flag set must therefore set it after this
  // call.
  const Before before{s.model.selection_start(), s.model.selection_end(), s.RowCount(), s.first_line, s.x_offset, CaretRect(s)};
  s.caret_at_row_end = false;
  return before;
}

constexpr std::pair<std::size_t, std::size_t> kNoRows{kNone, kNone};

// Scrolls so that the caret is inside the formatting rectangle.
void ScrollToCaret(EditState& s) {
  const win::RECT r = FormatRect(s);
  const std::size_t line = s.CaretRow();
  if (s.Multiline()) {
    const std::size_t visible = VisibleLines(s);
    // Scrolls by the least that shows the caret's row. With 10 rows visible from row 0 and the
    // caret on row 12, first_line becomes 12 - 10 + 1 = 3, which shows rows 3 to 12.
    if (line < s.first_line) s.first_line = line;
    else if (line >= s.first_line + visible) s.first_line = line - visible + 1;
  }
  const std::vector<int> xs = LinePositions(s, line);
  const int room = std::max(1, static_cast<int>(r.right - r.left));
  // The positions are indexed from the start of the row, so the row's start is taken off the
  // caret; the minimum keeps the index inside the table.
  const int x = xs[std::min(s.model.caret() - s.RowStart(line), xs.size() - 1)];
  // A row that fits, or a wrapped text, is shown from its left edge, which also undoes an offset
  // left over from a longer row.
  if (xs.back() <= room || s.rows.wrapping()) {
    s.x_offset = 0;
  } else if (x - s.x_offset < 0) {
    // Leaves a quarter of the width beside the caret, so that the next few steps do not scroll
    // again. With room 200, an offset of 350 and x 300, the offset becomes 300 - 50 = 250 and the
    // caret shows 50 pixels from the left edge.
    s.x_offset = std::max(0, x - room / 4);
  } else if (x - s.x_offset >= room) {
    // The same margin on the right: with room 200, offset 200 and x 500, the offset becomes 500 -
    // 200 + 50 = 350 and the caret shows at 150.
    s.x_offset = x - room + room / 4;
  }
}

void RestartBlink(EditState& s) {
  // Setting a timer with an id already in use restarts its interval, so the caret stays solid
  // while the user types or moves and blinks only after a pause. Without the focus no timer is
  // started.
  s.caret_shown = true;
  if (s.focused) win::SetTimer(s.hwnd, kCaretTimer, kCaretBlinkMs, nullptr);
}

// changed: the rows of the hard lines a change of the text touched.
void Finish(EditState& s, const Before& before, std::pair<std::size_t, std::size_t> changed = kNoRows) {
  // Scrolling comes first because it decides how much to redraw: once the first row or the offset
  // has moved, all the rows shown are in new places.
  ScrollToCaret(s);
  if (s.first_line != before.first_line || s.x_offset != before.x_offset) {
    win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  } else {
    // The range spans the old and the new selection, so characters that lost the highlight are
    // redrawn along with those that gained it. Going from 2..9 to 2..5 still redraws the rows of
    // 2..9.
    const std::size_t first = std::min(before.selection_start, s.model.selection_start());
    const std::size_t last = std::max(before.selection_end, s.model.selection_end());
    // The old offsets may lie past the end of a text that has just become shorter, so they are cut
    // to its size before rows are looked up.
    std::size_t first_line = s.RowFromChar(std::min(first, s.model.size()));
    std::size_t last_line = s.RowFromChar(std::min(last, s.model.size()));
    if (changed != kNoRows) {
      first_line = std::min(first_line, changed.first);
      last_line = std::max(last_line, changed.second);
    }
    // With more or fewer rows than before, those below the change have shifted, so the redraw runs
    // to the end.
    if (s.RowCount() != before.line_count) last_line = kNone;
    InvalidateLines(s, first_line, last_line);
    // The old place is redrawn to erase the caret and the new one to show it.
    win::InvalidateRect(s.hwnd, &before.caret, win::FALSE);
    const win::RECT caret = CaretRect(s);
    win::InvalidateRect(s.hwnd, &caret, win::FALSE);
  }
  RestartBlink(s);
}

// Works byte by byte, so the length stays the same and ReplaceSelection can measure the converted
// text against the limit. ES_UPPERCASE wins when both styles are set. The cast to unsigned char
// keeps bytes from 0x80 up from turning negative.
std::string Converted(const EditState& s, std::string_view text) {
  std::string out(text);
  const win::DWORD style = s.Style();
  if (style & win::ES_UPPERCASE) {
    for (char& c : out) c = static_cast<char>(UpperCase1252(static_cast<unsigned char>(c)));
  } else if (style & win::ES_LOWERCASE) {
    for (char& c : out) c = static_cast<char>(LowerCase1252(static_cast<unsigned char>(c)));
  }
  return out;
}

// Without ES_AUTOHSCROLL a single line takes no more than its width shows, and without
// ES_AUTOVSCROLL a multi-line control no more lines than its height shows (when it would grow).
bool FitsTheControl(const EditState& s, std::string_view insert) {
  const win::DWORD style = s.Style();
  const std::size_t start = s.model.selection_start(), end = s.model.selection_end();
  if (!s.Multiline()) {
    if (style & win::ES_AUTOHSCROLL) return true;
    const win::RECT r = FormatRect(s);
    // A password control is measured in asterisks, since the width of the real characters would
    // not match what is shown.
    const bool password = (style & win::ES_PASSWORD) != 0;
    long width = 0;
    auto add = [&](std::string_view part) {
      for (char c : part) width += s.widths[password ? '*' : static_cast<unsigned char>(c)];
    };
    const std::string& text = s.model.text();
    // Adds up the text as it would be after the change: what stands before the selection, the new
    // part, and what stands after it.
    add(std::string_view(text).substr(0, start));
    add(insert);
    add(std::string_view(text).substr(end));
    return width <= r.right - r.left;
  }
  if (style & win::ES_AUTOVSCROLL) return true;
  if (s.rows.wrapping()) {
    const std::size_t rows = RowsAfter(s, insert);
    // A change that adds no rows is let through even when the text is already taller than the
    // control; otherwise the user could not edit or shorten such a text.
    return rows <= s.RowCount() || rows <= VisibleLines(s);
  }
  std::size_t breaks = 0;
  // Counts "\r\n" pairs. The test is written i + 1 < size because size - 1 would wrap round for an
  // empty insert.
  for (std::size_t i = 0; i + 1 < insert.size(); ++i) breaks += insert[i] == '\r' && insert[i + 1] == '\n';
  const std::size_t removed = s.model.LineFromChar(end) - s.model.LineFromChar(start);
  // A text of 5 lines whose selection spans 2 line breaks, replaced by a text with 1, gives 5 - 2
  // + 1 = 4 lines.
  const std::size_t lines = s.model.LineCount() - removed + breaks;
  return lines <= s.model.LineCount() || lines <= VisibleLines(s);
}

// Replaces the selection as far as the limit allows (EN_MAXTEXT when it does not allow all);
// answers whether the text changed. Notifies EN_CHANGE when it did.
bool ReplaceSelection(EditState& s, std::string_view text, bool can_undo, EditTextModel::EditKind kind) {
  // The edits of the user and EM_REPLACESEL end up here. Read-only is not tested, so EM_REPLACESEL
  // works on a read-only control; the paths for keys and the clipboard test it before they call.
  std::string insert = Converted(s, text);
  const std::size_t kept = s.model.size() - (s.model.selection_end() - s.model.selection_start());
  // The selected text gives its room back: with a limit of 10, 9 characters and 3 of them
  // selected, 6 are kept and 4 may come in. The comparison guards the unsigned subtraction, since
  // SetText does not apply the limit and EM_LIMITTEXT can lower it below the present size.
  const std::size_t room = kept >= s.limit ? 0 : s.limit - kept;
  bool cut = false;
  if (insert.size() > room) {
    std::size_t fit = room;
    // A line break is not split.
    if (fit > 0 && insert[fit - 1] == '\r' && fit < insert.size() && insert[fit] == '\n') --fit;
    insert.resize(fit);
    cut = true;
  }
  // When nothing of the text fits, the change is refused as a whole; going on with an empty insert
  // would delete the selection and put nothing in its place.
  if (cut && insert.empty() && !text.empty()) {
    Notify(s, win::EN_MAXTEXT);
    return false;
  }
  // Nothing to insert and nothing to remove: the parent gets no EN_CHANGE and the modified flag
  // stays as it is.
  if (insert.empty() && !s.model.has_selection()) return false;
  if (!FitsTheControl(s, insert)) {
    Notify(s, win::EN_MAXTEXT);
    return false;
  }
  // The snapshot and both ends of the selection are taken before the model changes, because the
  // replacement moves the selection. Snapshot also needs the rows that belong to the old text.
  const Before before = Snapshot(s);
  const std::size_t at = s.model.selection_start();
  const std::size_t old_end = s.model.selection_end();
  s.model.ReplaceSelection(insert, can_undo, kind);
  s.modified = true;
  // UpdateRows runs as an argument, so the rows match the new text before Finish looks up the
  // caret's row and scrolls to it.
  Finish(s, before, UpdateRows(s, at, old_end, at + insert.size()));
  // The parent is told only after the text, the rows and the scroll position agree, since its
  // handler may query the control at once.
  if (cut) Notify(s, win::EN_MAXTEXT);
  Notify(s, win::EN_CHANGE);
  return true;
}

// Replaces the whole text without regard to the limit or the size of the control, and starts again
// unmodified at the top left. EN_CHANGE is left to the caller: WM_SETTEXT sends it for single-line
// controls only.
void SetText(EditState& s, std::string_view text) {
  s.model.SetText(Converted(s, text));
  s.modified = false;
  s.first_line = 0;
  s.x_offset = 0;
  s.caret_at_row_end = false;
  // The rows are laid out after the model has the new text; the old rows hold offsets that may no
  // longer exist.
  LayOutRows(s);
  win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  RestartBlink(s);
}

bool Copy(const EditState& s) {
  // Answering false also protects the text in a cut, because the callers clear the selection only
  // after true. A password is thus neither copied nor cut.
  if (!s.model.has_selection() || (s.Style() & win::ES_PASSWORD)) return false;
  const std::string text = s.model.text().substr(s.model.selection_start(), s.model.selection_end() - s.model.selection_start());
  if (!win::OpenClipboard(s.hwnd)) return false;
  win::EmptyClipboard();
  // CF_TEXT needs a terminating zero, hence the extra byte, and the clipboard takes movable
  // memory.
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, text.size() + 1);
  if (block) {
    auto* bytes = static_cast<char*>(win::GlobalLock(block));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    win::GlobalUnlock(block);
    // Once SetClipboardData accepts the block, the system owns it; it is freed here only when it
    // was refused.
    if (!win::SetClipboardData(win::CF_TEXT, block)) win::GlobalFree(block);
  }
  win::CloseClipboard();
  return block != nullptr;
}

void Clear(EditState& s) {
  if (s.ReadOnly() || !s.model.has_selection()) return;
  ReplaceSelection(s, "", true, EditTextModel::EditKind::kOther);
}

void Paste(EditState& s) {
  if (s.ReadOnly()) return;
  if (!win::OpenClipboard(s.hwnd)) return;
  std::string text;
  // The block still belongs to the clipboard, so it is copied and unlocked but never freed.
  win::HANDLE block = win::GetClipboardData(win::CF_TEXT);
  if (block) {
    const std::size_t size = win::GlobalSize(block);
    if (const auto* bytes = static_cast<const char*>(win::GlobalLock(block))) {
      // The length is bounded by the size of the block, so data without a terminating zero is not
      // read past its end.
      text.assign(bytes, strnlen(bytes, size));
      win::GlobalUnlock(block);
    }
  }
  // The clipboard is closed before the text changes, because the change notifies the parent, whose
  // handler may want to open the clipboard itself.
  win::CloseClipboard();
  // A single-line control takes the first line only.
  if (!s.Multiline()) text = text.substr(0, text.find_first_of("\r\n"));
  // An empty text leaves the selection alone. A single-line control given "\r\nabc" has an empty
  // first line, so nothing changes.
  if (!text.empty()) ReplaceSelection(s, text, true, EditTextModel::EditKind::kOther);
}

bool Undo(EditState& s) {
  if (!s.model.CanUndo()) return false;
  const Before before = Snapshot(s);
  const std::size_t at = std::min(before.selection_start, s.model.size());
  const std::size_t old_size = s.model.size();
  s.model.Undo();
  s.modified = true;
  // The undo put back text[start, new_end) where text[start, old_end) was.
  const std::size_t start = s.model.selection_start(), new_end = s.model.selection_end();
  // The text after the change kept its length, so the difference in size gives the old end. If
  // "XY" had replaced "Z" in "abcZ", undoing goes from 5 characters to 4 with start 3 and new_end
  // 4, and old_end is 4 + 5 - 4 = 5.
  const std::size_t old_end = new_end + old_size - s.model.size();
  Finish(s, before, UpdateRows(s, start, old_end, new_end));
  // Redraws from the earlier of the old and the restored selection down to the end, on top of what
  // Finish marked.
  InvalidateLines(s, s.RowFromChar(std::min(at, s.model.selection_start())), kNone);
  Notify(s, win::EN_CHANGE);
  return true;
}

// at_row_end: the caret shows at the end of its row when the position also starts the next.
void MoveTo(EditState& s, std::size_t position, bool extend, bool at_row_end = false) {
  const Before before = Snapshot(s);
  s.model.BreakUndoRun();
  s.model.MoveCaret(position, extend);
  // Set after Snapshot, which clears the flag, and before Finish, which needs it to place the
  // caret.
  s.caret_at_row_end = at_row_end;
  Finish(s, before);
}

// Scrolls a multi-line control by lines; answers the lines it moved.
long ScrollLines(EditState& s, long lines) {
  const std::size_t count = s.RowCount();
  const std::size_t visible = VisibleLines(s);
  // The last allowed first row leaves a full page showing. With 30 rows and 10 visible it is 20;
  // from row 18 a request for 5 lines stops there and answers 2. The arithmetic is done in long
  // because the counts are unsigned and the request may be negative.
  const long last = static_cast<long>(count > visible ? count - visible : 0);
  const long target = std::clamp(static_cast<long>(s.first_line) + lines, 0L, last);
  const long moved = target - static_cast<long>(s.first_line);
  if (moved != 0) {
    s.first_line = static_cast<std::size_t>(target);
    win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  }
  return moved;
}

void ScrollColumns(EditState& s, long pixels) {
  if (s.rows.wrapping()) return;  // a wrapped text always fits the width
  // Only the left end is clamped here. An offset past the widest row is possible, and
  // SyncScrollBars widens the bar's range to cover it.
  const int target = std::max(0, static_cast<int>(s.x_offset + pixels));
  if (target != s.x_offset) {
    s.x_offset = target;
    win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  }
}

long LinesOfRequest(const EditState& s, int request) {
  const long page = static_cast<long>(VisibleLines(s));
  switch (request) {
    case win::SB_LINEUP: return -1;
    case win::SB_LINEDOWN: return 1;
    case win::SB_PAGEUP: return -page;
    case win::SB_PAGEDOWN: return page;
    case win::SB_TOP: return -static_cast<long>(s.first_line);
    // Asks for more than is left on purpose, as ScrollLines stops at the last page. Thumb requests
    // answer 0 here, and WM_VSCROLL works them out from the thumb's position.
    case win::SB_BOTTOM: return static_cast<long>(s.RowCount());
    default: return 0;
  }
}

// The caret's x on its line, and the position nearest that x on another line.
// Answers whether that is the end of a row that goes on in the next (*at_row_end).
std::size_t SameColumn(const EditState& s, std::size_t to_line, bool* at_row_end) {
  const std::size_t caret = s.model.caret();
  const std::size_t line = s.CaretRow();
  const std::vector<int> from = LinePositions(s, line);
  const int x = from[std::min(caret - s.RowStart(line), from.size() - 1)];
  const std::vector<int> xs = LinePositions(s, to_line);
  // A linear search for the smallest distance; the strict comparison keeps the position further
  // left on a tie. With positions 0, 8, 16 and 24, an x of 23 picks index 3 and an x of 20 picks
  // index 2.
  std::size_t best = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (std::abs(xs[i] - x) < std::abs(xs[best] - x)) best = i;
  }
  *at_row_end = best + 1 == xs.size() && to_line + 1 < s.RowCount() && s.rows.Continues(s.model, to_line + 1);
  return s.RowStart(to_line) + best;
}

// Moves the caret to the nearest position of another row, keeping its x.
void MoveToRow(EditState& s, std::size_t row, bool extend) {
  bool at_row_end = false;
  // The x is worked out afresh from the caret at each call, so the row to start from is the one
  // the caret is shown on.
  const std::size_t position = SameColumn(s, row, &at_row_end);
  MoveTo(s, position, extend, at_row_end);
}

void DeleteAround(EditState& s, bool forward) {
  if (s.ReadOnly()) return;
  if (s.model.has_selection()) {
    ReplaceSelection(s, "", true, EditTextModel::EditKind::kOther);
    return;
  }
  const std::size_t caret = s.model.caret();
  const std::string& text = s.model.text();
  std::size_t other = caret;
  if (forward) {
    if (caret >= text.size()) return;
    // A line break goes as a whole: in "a\r\nb" with the caret at 1, two characters are removed.
    // The backward case does the same from position 3.
    other = caret + ((caret + 1 < text.size() && text[caret] == '\r' && text[caret + 1] == '\n') ? 2 : 1);
  } else {
    if (caret == 0) return;
    other = caret - ((caret >= 2 && text[caret - 2] == '\r' && text[caret - 1] == '\n') ? 2 : 1);
  }
  // The character is selected first, so ReplaceSelection can remove it like any selection, and its
  // snapshot makes the redraw cover it. The kind kDeleting tells the model this apart from
  // removing a selection the user made.
  s.model.Select(caret, other);
  ReplaceSelection(s, "", true, EditTextModel::EditKind::kDeleting);
}

void KeyDown(EditState& s, win::WPARAM key) {
  const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
  const bool control = win::GetKeyState(win::VK_CONTROL) < 0;
  const std::size_t caret = s.model.caret();
  const std::size_t line = s.CaretRow();
  const bool multi = s.Multiline();
  switch (key) {
    case win::VK_LEFT:
    case win::VK_RIGHT: {
      const bool right = key == win::VK_RIGHT;
      // A plain arrow key drops the selection and goes to its edge instead of stepping: with 3..7
      // selected, Left goes to 3 and Right to 7.
      if (s.model.has_selection() && !shift && !control) {
        MoveTo(s, right ? s.model.selection_end() : s.model.selection_start(), false);
      } else if (control) {
        MoveTo(s, right ? s.model.NextWordStart(caret) : s.model.PreviousWordStart(caret), shift);
      } else if (right) {
        MoveTo(s, s.model.Snap(caret + 1, true), shift);
      } else if (caret > 0) {
        // Reached only with the caret above 0, since the unsigned position would wrap round below
        // it.
        MoveTo(s, s.model.Snap(caret - 1, false), shift);
      }
      break;
    }
    case win::VK_UP:
    case win::VK_DOWN:
      if (!multi) {
        // In a single line Up and Down act as Left and Right. The nested call reads Shift and
        // Control again, so they keep their effect.
        KeyDown(s, key == win::VK_UP ? win::VK_LEFT : win::VK_RIGHT);
      } else if (key == win::VK_UP ? line > 0 : line + 1 < s.RowCount()) {
        MoveToRow(s, key == win::VK_UP ? line - 1 : line + 1, shift);
      }
      break;
    case win::VK_PRIOR:
    case win::VK_NEXT:
      if (multi) {
        const std::size_t page = VisibleLines(s);
        // The unsigned row is compared before the subtraction: from row 3 with a page of 10 the
        // target is 0, not a wrapped number. Downwards the last row is the bound.
        const std::size_t target = key == win::VK_PRIOR ? (line > page ? line - page : 0)
                                                         : std::min(s.RowCount() - 1, line + page);
        MoveToRow(s, target, shift);
      }
      break;
    case win::VK_HOME:
      MoveTo(s, control ? 0 : s.RowStart(line), shift);
      break;
    case win::VK_END:
      if (control) {
        MoveTo(s, s.model.size(), shift);
      } else {
        // The end of a wrapped row and the start of the next are the same text position; the flag
        // keeps the caret on the row where End was pressed.
        const bool goes_on = line + 1 < s.RowCount() && s.rows.Continues(s.model, line + 1);
        MoveTo(s, s.RowStart(line) + s.RowLength(line), shift, goes_on);
      }
      break;
    case win::VK_DELETE:
      if (shift) {
        // In a read-only control this only copies, because Clear does nothing there. WM_CUT
        // differs: it tests read-only first and leaves the clipboard alone.
        if (Copy(s)) Clear(s);
      } else {
        DeleteAround(s, true);
      }
      break;
    case win::VK_INSERT:
      if (control) Copy(s);
      else if (shift) Paste(s);
      break;
    default:
      break;
  }
}

void Char(EditState& s, win::WPARAM wparam) {
  const auto c = static_cast<unsigned char>(wparam & 0xFF);
  switch (c) {
    // Control with a letter arrives as a control character: C as 0x03, X as 0x18, V as 0x16 and Z
    // as 0x1A. They are handled before the read-only test so that copying still works; Clear,
    // Paste and DeleteAround make that test themselves.
    case 0x03: Copy(s); return;
    case 0x18: if (Copy(s)) Clear(s); return;
    case 0x16: Paste(s); return;
    case 0x1A: Undo(s); return;
    case '\b': DeleteAround(s, false); return;
    default: break;
  }
  if (s.ReadOnly()) return;
  if (c == '\r' || c == '\t') {
    if (!s.Multiline()) return;
    // Return goes in as "\r\n", the pair that the rest of the code counts, cuts and deletes as one
    // line break.
    ReplaceSelection(s, c == '\r' ? "\r\n" : "\t", true, EditTextModel::EditKind::kTyping);
    return;
  }
  // Other control characters, such as Escape (0x1B), and DEL are not text and are dropped.
  if (c < 0x20 || c == 0x7F) return;
  const char typed = static_cast<char>(c);
  ReplaceSelection(s, std::string_view(&typed, 1), true, EditTextModel::EditKind::kTyping);
}

void SetSelection(EditState& s, long start, long end) {
  const Before before = Snapshot(s);
  const std::size_t size = s.model.size();
  s.model.BreakUndoRun();
  // Tested before the other negative values, which stand for the end of the text.
  if (start == -1) {
    // The selection goes; the caret moves to the end argument when it names a position.
    if (end >= 0 && static_cast<std::size_t>(end) <= size) s.model.MoveCaret(static_cast<std::size_t>(end), false);
    else s.model.MoveCaret(s.model.caret(), false);
  } else {
    // Out-of-range ends are cut to the text: with 5 characters, 0 and -1 select 0..5, and 2 and 99
    // select 2..5.
    const std::size_t a = start < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(start), size);
    const std::size_t b = end < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(end), size);
    s.model.Select(a, b);
  }
  Finish(s, before);
}

win::LRESULT LineLength(const EditState& s, long index) {
  if (index == -1) {
    // The characters of the selected lines that are not selected.
    const std::size_t first = s.RowFromChar(s.model.selection_start());
    const std::size_t last = s.RowFromChar(s.model.selection_end());
    const std::size_t before = s.model.selection_start() - s.RowStart(first);
    const std::size_t last_end = s.RowStart(last) + s.RowLength(last);
    // For rows starting at 0 and 7, each 5 long, and a selection of 2..9, before is 2, last_end is
    // 12 and after is 3, so the answer is 5. The minimum keeps the subtraction from wrapping when
    // the selection ends beyond the row's own characters.
    const std::size_t after = last_end - std::min(s.model.selection_end(), last_end);
    return static_cast<win::LRESULT>(before + after);
  }
  if (!s.Multiline()) return static_cast<win::LRESULT>(s.model.size());
  if (index < 0) return 0;
  const std::size_t line = s.RowFromChar(std::min<std::size_t>(static_cast<std::size_t>(index), s.model.size()));
  return static_cast<win::LRESULT>(s.RowLength(line));
}

win::LRESULT GetLine(const EditState& s, win::WPARAM line_arg, win::LPARAM buffer_arg) {
  auto* buffer = reinterpret_cast<char*>(buffer_arg);
  if (!buffer) return 0;
  win::WORD capacity = 0;
  // The caller passes the capacity in the first WORD of the buffer, so it must be read before the
  // text overwrites it; memcpy avoids relying on the buffer's alignment.
  std::memcpy(&capacity, buffer, sizeof capacity);
  const std::size_t line = s.Multiline() ? static_cast<std::size_t>(line_arg) : 0;
  if (line >= s.RowCount()) return 0;
  const std::string_view text = s.Row(line);
  const std::size_t count = std::min<std::size_t>(capacity, text.size());
  // No terminating zero is written; the caller has to use the returned count.
  std::memcpy(buffer, text.data(), count);
  return static_cast<win::LRESULT>(count);
}

win::LRESULT SetTabStops(EditState& s, win::WPARAM count, win::LPARAM stops_arg) {
  if (!s.Multiline()) return win::FALSE;
  const auto* stops = reinterpret_cast<const int*>(stops_arg);
  if (count > 0 && !stops) return win::FALSE;
  // A count of 0 is valid with a null pointer and empties the list.
  s.tab_stops.assign(stops, stops + count);
  // Stops that do not grow add nothing.
  for (int& stop : s.tab_stops) stop = std::max(stop, 0);
  LayOutRows(s);
  win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
  return win::TRUE;
}

// The frame bars of WS_VSCROLL and WS_HSCROLL show the rows and the pixels scrolled; they stay
// shown, greyed while everything fits. They are given only what changed.
void SyncScrollBars(EditState& s) {
  const win::DWORD style = s.Style();
  auto sync = [&](int bar, EditState::BarShown& shown, int max, win::UINT page, int pos) {
    // This runs after each message the control handles, so unchanged values must stop here, or the
    // bars would be set again on every mouse move and blink.
    if (shown.max == max && shown.page == page && shown.pos == pos) return;
    shown = {max, page, pos};
    win::SCROLLINFO info{sizeof info, win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS | win::SIF_DISABLENOSCROLL, 0, max, page, pos, 0};
    win::SetScrollInfo(s.hwnd, bar, &info, win::TRUE);
  };
  if ((style & win::WS_VSCROLL) && s.Multiline()) {
    // The range ends at the last row, and the bar itself holds the thumb back by a page: 30 rows
    // with a page of 10 give a range of 0..29 and a highest position of 20, the same limit as in
    // ScrollLines.
    sync(win::SB_VERT, s.vertical_bar, static_cast<int>(s.RowCount()) - 1, static_cast<win::UINT>(VisibleLines(s)),
         static_cast<int>(s.first_line));
  }
  if (style & win::WS_HSCROLL) {
    const win::RECT r = FormatRect(s);
    const int room = static_cast<int>(r.right - r.left);
    // The range covers the widest row or the part now in view, whichever reaches further. With a
    // widest row of 500, room 200 and offset 400, the maximum is 599, so position 400 can still be
    // shown.
    sync(win::SB_HORZ, s.horizontal_bar, std::max(s.widest_row, s.x_offset + room) - 1, static_cast<win::UINT>(std::max(room, 0)),
         s.x_offset);
  }
}

// The thumb position a message carries, in 16 bits: the bar's own 32-bit track position when it
// ends in those bits (a drag of the frame bar), else the message's.
int ThumbPosition(const EditState& s, int bar, win::WPARAM wparam) {
  const int carried = win::HIWORD(wparam);
  win::SCROLLINFO info{sizeof info, win::SIF_TRACKPOS, 0, 0, 0, 0, 0};
  // A track position of 70000 reaches the message as 4464, its low 16 bits; they match, so 70000
  // is returned. If they differ, the message did not come from that drag and its own value counts.
  if (win::GetScrollInfo(s.hwnd, bar, &info) && (info.nTrackPos & 0xFFFF) == carried) return info.nTrackPos;
  return carried;
}

win::LRESULT Messages(EditState& s, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  const bool multi = s.Multiline();
  // Done before any message is handled, so the code below can rely on rows that match the
  // control's present width.
  KeepRowsCurrent(s);
  switch (message) {
    case win::WM_CREATE:
      // The font is measured first, since the layout needs the character widths.
      MeasureFont(s);
      LayOutRows(s);
      return 0;
    case win::WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lparam);
      SetText(s, text ? text : "");
      if (!multi) Notify(s, win::EN_CHANGE);
      return win::TRUE;
    }
    case win::WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lparam);
      if (!buffer || wparam == 0) return 0;
      // wParam counts the terminating zero: a size of 5 for "abcdef" copies 4 characters and
      // answers 4. A size of 0 has already returned, as the subtraction would wrap.
      const std::size_t count = std::min<std::size_t>(wparam - 1, s.model.size());
      std::memcpy(buffer, s.model.text().data(), count);
      buffer[count] = '\0';
      return static_cast<win::LRESULT>(count);
    }
    case win::WM_GETTEXTLENGTH:
      return static_cast<win::LRESULT>(s.model.size());
    case win::WM_SETFONT:
      s.font = reinterpret_cast<win::HFONT>(wparam);
      MeasureFont(s);
      LayOutRows(s);
      if (lparam) win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return 0;
    case win::WM_GETFONT:
      return reinterpret_cast<win::LRESULT>(s.font);
    case win::WM_PAINT:
      Paint(s);
      return 0;
    case win::WM_ERASEBKGND:
      // Answering nonzero says the background is dealt with, so it is not filled separately before
      // WM_PAINT draws.
      return 1;
    case win::WM_SIZE:  // the rows follow the new width above
      ScrollToCaret(s);
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return 0;
    case win::WM_ENABLE:
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return 0;
    case win::WM_SETFOCUS:
      // Set before RestartBlink, which starts the timer only for a focused control.
      s.focused = true;
      RestartBlink(s);
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      Notify(s, win::EN_SETFOCUS);
      return 0;
    case win::WM_KILLFOCUS:
      s.focused = false;
      s.caret_shown = false;
      win::KillTimer(s.hwnd, kCaretTimer);
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      Notify(s, win::EN_KILLFOCUS);
      return 0;
    case win::WM_TIMER:
      // A timer with another id goes on to DefWindowProc.
      if (wparam != kCaretTimer) break;
      s.caret_shown = !s.caret_shown;
      {
        const win::RECT caret = CaretRect(s);
        win::InvalidateRect(s.hwnd, &caret, win::FALSE);
      }
      return 0;
    case win::WM_KEYDOWN:
      KeyDown(s, wparam);
      return 0;
    case win::WM_CHAR:
      Char(s, wparam);
      return 0;
    case win::WM_LBUTTONDOWN: {
      if (win::GetFocus() != s.hwnd) win::SetFocus(s.hwnd);
      win::SetCapture(s.hwnd);
      s.dragging = true;
      bool at_row_end = false;
      const std::size_t position = PositionAt(s, win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam), &at_row_end);
      MoveTo(s, position, (wparam & win::MK_SHIFT) != 0, at_row_end);
      return 0;
    }
    case win::WM_MOUSEMOVE:
      if (s.dragging && win::GetCapture() == s.hwnd) {
        bool at_row_end = false;
        const std::size_t position = PositionAt(s, win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam), &at_row_end);
        MoveTo(s, position, true, at_row_end);
      }
      return 0;
    case win::WM_LBUTTONUP:
      if (s.dragging) {
        s.dragging = false;
        // The drag flag is already cleared here, because ReleaseCapture sends WM_CAPTURECHANGED
        // back to this window before it returns.
        if (win::GetCapture() == s.hwnd) win::ReleaseCapture();
      }
      return 0;
    case win::WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag too, since the button's release may
      // then never arrive here.
      s.dragging = false;
      return 0;
    case win::WM_LBUTTONDBLCLK: {
      std::size_t start = 0, end = 0;
      s.model.WordAt(PositionAt(s, win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam)), &start, &end);
      const Before before = Snapshot(s);
      s.model.Select(start, end);
      Finish(s, before);
      return 0;
    }
    case win::WM_MOUSEWHEEL: {
      if (!multi) return 0;
      const int delta = static_cast<std::int16_t>(win::HIWORD(wparam));
      // Turning the wheel forward gives a positive delta and must scroll up, hence the sign: one
      // notch of 120 gives -3 rows. The parent hears of it only when the rows moved.
      if (ScrollLines(s, -delta / win::WHEEL_DELTA * 3) != 0) Notify(s, win::EN_VSCROLL);
      return 0;
    }
    case win::WM_VSCROLL: {
      if (!multi) return 0;
      const int request = win::LOWORD(wparam);
      long lines = LinesOfRequest(s, request);
      if (request == win::SB_THUMBPOSITION || request == win::SB_THUMBTRACK) {
        // The thumb names an absolute row, while ScrollLines takes a distance.
        lines = static_cast<long>(ThumbPosition(s, win::SB_VERT, wparam)) - static_cast<long>(s.first_line);
      }
      // Sent before the rows move, and also when the request moves nothing, unlike the wheel.
      Notify(s, win::EN_VSCROLL);
      ScrollLines(s, lines);
      return 0;
    }
    case win::WM_HSCROLL: {
      const int request = win::LOWORD(wparam);
      const win::RECT r = FormatRect(s);
      long pixels = 0;
      switch (request) {
        case win::SB_LINELEFT: pixels = -s.average_width; break;
        case win::SB_LINERIGHT: pixels = s.average_width; break;
        case win::SB_PAGELEFT: pixels = -(r.right - r.left); break;
        case win::SB_PAGERIGHT: pixels = r.right - r.left; break;
        case win::SB_LEFT: pixels = -s.x_offset; break;
        // Brings the end of the widest row to the right edge: 500 - 200 - 120 = 180 more pixels
        // from offset 120, which makes 300. If everything fits the sum may be negative, and
        // ScrollColumns stops at 0.
        case win::SB_RIGHT: pixels = s.widest_row - (r.right - r.left) - s.x_offset; break;
        case win::SB_THUMBPOSITION:
        case win::SB_THUMBTRACK: pixels = static_cast<long>(ThumbPosition(s, win::SB_HORZ, wparam)) - s.x_offset; break;
        default: break;
      }
      Notify(s, win::EN_HSCROLL);
      ScrollColumns(s, pixels);
      return 0;
    }
    case win::WM_COPY:
      Copy(s);
      return 0;
    case win::WM_CUT:
      if (!s.ReadOnly() && Copy(s)) Clear(s);
      return 0;
    case win::WM_PASTE:
      Paste(s);
      return 0;
    case win::WM_CLEAR:
      Clear(s);
      return 0;
    case win::WM_UNDO:
    case win::EM_UNDO:
      // Undo comes first in the condition so that it runs in either kind of control; a single-line
      // one answers TRUE even with nothing to undo.
      return Undo(s) || !multi ? win::TRUE : win::FALSE;
    case win::EM_GETSEL: {
      const auto start = static_cast<win::DWORD>(s.model.selection_start());
      const auto end = static_cast<win::DWORD>(s.model.selection_end());
      if (wparam) *reinterpret_cast<win::DWORD*>(wparam) = start;
      if (lparam) *reinterpret_cast<win::DWORD*>(lparam) = end;
      // The packed answer has 16 bits for each end and shows 65535 for anything larger; the full
      // values go through the pointers.
      return static_cast<win::LRESULT>(std::min<win::DWORD>(start, 0xFFFF) | (std::min<win::DWORD>(end, 0xFFFF) << 16));
    }
    case win::EM_SETSEL:
      // The arguments pass through a signed 32-bit type, so a -1 sent as 0xFFFFFFFF in a 64-bit
      // parameter is still read as -1.
      SetSelection(s, static_cast<long>(static_cast<std::int32_t>(wparam)), static_cast<long>(static_cast<std::int32_t>(lparam)));
      return 0;
    case win::EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lparam);
      ReplaceSelection(s, text ? text : "", wparam != 0, EditTextModel::EditKind::kOther);
      return 0;
    }
    case win::EM_GETMODIFY:
      return s.modified ? win::TRUE : win::FALSE;
    case win::EM_SETMODIFY:
      s.modified = wparam != 0;
      return 0;
    case win::EM_EMPTYUNDOBUFFER:
      s.model.EmptyUndo();
      return 0;
    case win::EM_CANUNDO:
      return s.model.CanUndo() ? win::TRUE : win::FALSE;
    case win::EM_LIMITTEXT:
      // 0 asks for the largest limit. Text already longer than the new limit stays; the limit is
      // applied to later insertions.
      s.limit = wparam == 0 ? kEditLargestLimit : static_cast<win::DWORD>(std::min<win::WPARAM>(wparam, kEditLargestLimit));
      return 0;
    case win::EM_GETLIMITTEXT:
      return static_cast<win::LRESULT>(s.limit);
    case win::EM_GETFIRSTVISIBLELINE:
      if (multi) return static_cast<win::LRESULT>(s.first_line);
      // A single line answers in characters, estimated from the average width: an offset of 60
      // with an average of 6 gives 10. The test avoids a division by zero.
      return s.average_width > 0 ? s.x_offset / s.average_width : 0;
    case win::EM_GETLINE:
      return GetLine(s, wparam, lparam);
    case win::EM_LINELENGTH:
      return LineLength(s, static_cast<long>(static_cast<std::int32_t>(wparam)));
    case win::EM_LINEINDEX: {
      if (!multi) return 0;
      const auto line_arg = static_cast<std::int32_t>(wparam);
      const std::size_t line = line_arg == -1 ? s.CaretRow() : static_cast<std::size_t>(line_arg);
      // -1 means the caret's row; lower values are refused, as are rows past the end.
      if (line_arg < -1 || line >= s.RowCount()) return -1;
      return static_cast<win::LRESULT>(s.RowStart(line));
    }
    case win::EM_GETLINECOUNT:
      return multi ? static_cast<win::LRESULT>(s.RowCount()) : 1;
    case win::EM_LINEFROMCHAR: {
      if (!multi) return 0;
      const auto index = static_cast<std::int32_t>(wparam);
      const std::size_t at = index < 0 ? s.model.selection_start() : std::min<std::size_t>(static_cast<std::size_t>(index), s.model.size());
      return static_cast<win::LRESULT>(s.RowFromChar(at));
    }
    case win::EM_LINESCROLL:
      if (!multi) return win::FALSE;
      ScrollColumns(s, static_cast<long>(static_cast<std::int32_t>(wparam)) * s.average_width);
      ScrollLines(s, static_cast<long>(static_cast<std::int32_t>(lparam)));
      return win::TRUE;
    case win::EM_SCROLL: {
      if (!multi) return win::FALSE;
      const int request = static_cast<int>(wparam);
      // Only the line and page requests are accepted; the comparison relies on their codes being
      // consecutive.
      if (request < win::SB_LINEUP || request > win::SB_PAGEDOWN) return win::FALSE;
      const long moved = ScrollLines(s, LinesOfRequest(s, request));
      // The high word says the request was carried out, and the low word holds the signed count in
      // 16 bits, so 3 rows up reads 0xFFFD.
      return static_cast<win::LRESULT>((static_cast<win::DWORD>(win::TRUE) << 16) | (static_cast<win::DWORD>(moved) & 0xFFFF));
    }
    case win::EM_SCROLLCARET: {
      const Before before = Snapshot(s);
      // Nothing changes between the two calls; Finish is used for its scrolling to the caret and
      // the redraw that goes with it.
      Finish(s, before);
      return win::TRUE;
    }
    case win::EM_SETREADONLY: {
      const auto style = static_cast<win::DWORD>(win::GetWindowLong(s.hwnd, win::GWL_STYLE));
      win::SetWindowLong(s.hwnd, win::GWL_STYLE,
                         static_cast<win::LONG>(wparam ? style | win::ES_READONLY : style & ~win::ES_READONLY));
      win::InvalidateRect(s.hwnd, nullptr, win::FALSE);
      return win::TRUE;
    }
    case win::EM_SETTABSTOPS:
      return SetTabStops(s, wparam, lparam);
    default:
      break;
  }
  return win::DefWindowProc(s.hwnd, message, wparam, lparam);
}

win::LRESULT EditProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  EditState* s = StateOf(hwnd);
  if (message == win::WM_NCCREATE) {
    auto state = std::make_unique<EditState>();
    state->hwnd = hwnd;
    const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lparam);
    if (create && create->lpszName) state->model.SetText(Converted(*state, create->lpszName));
    // ControlRecords compares this thread when it drops records whose windows are gone, so it must
    // be set before the record is added.
    state->thread = win::GetCurrentThreadId();
    // The record is in the table before WM_CREATE arrives, which needs it to measure the font and
    // lay out the rows.
    AddState(std::move(state));
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  // Windows sends some messages before WM_NCCREATE, and others may follow the removal of the
  // record; they get the default handling.
  if (!s) return win::DefWindowProc(hwnd, message, wparam, lparam);
  if (message == win::WM_NCDESTROY) {
    win::KillTimer(hwnd, kCaretTimer);
    // The returned owner is dropped at once, which frees the record, so s must not be used after
    // this.
    TakeState(hwnd);
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  const win::LRESULT result = Messages(*s, message, wparam, lparam);
  // A message may have ended the window and its record.
  if (StateOf(hwnd) == s) SyncScrollBars(*s);
  return result;
}

}  // namespace

std::size_t EditCaret(win::HWND edit) {
  const EditState* s = StateOf(edit);
  // A window without a record here, such as one of another class, answers 0, the same as a caret
  // at the start.
  return s ? s->model.caret() : 0;
}

bool RegisterEditClass() {
  win::WNDCLASS wc{};
  // Without this style the window would get no WM_LBUTTONDBLCLK, and double clicks would not
  // select a word.
  wc.style = win::CS_DBLCLKS;
  wc.lpfnWndProc = &EditProc;
  wc.hCursor = win::LoadCursor(nullptr, win::IDC_IBEAM);
  wc.lpszClassName = kEditClassName;
  return win::RegisterClass(&wc) != 0 || win::GetLastError() == win::ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace platform::controls
