/*
 * Keeps the text together with a sorted list of line starts, whose first entry is always 0, so
 * that line lookups are binary searches. Changes other than SetText go through Replace, which
 * mends the line starts around the change and leaves the selection and undo to its callers,
 * ReplaceSelection and Undo. Both must copy what is about to go out of the text before they call
 * it.
 */
#include "platform/controls/edit_text_model.h"

#include <algorithm>

namespace platform::controls {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void EditTextModel::SetText(std::string_view text) {
  text_.assign(text);
  line_starts_.assign(1, 0);
  for (std::size_t i = 0; i + 1 < text_.size(); ++i) {
    if (text_[i] == '\r' && text_[i + 1] == '\n') line_starts_.push_back(i + 2);
  }
  anchor_ = caret_ = 0;
  EmptyUndo();
}

// Only the point between CR and LF moves. In "abc", CR, LF, "d", position 4 becomes 3, or 5 when
// forward, the start of the next line. A position past the end becomes the size.
std::size_t EditTextModel::Snap(std::size_t position, bool forward) const {
  position = std::min(position, text_.size());
  if (position > 0 && position < text_.size() && text_[position - 1] == '\r' && text_[position] == '\n') {
    return forward ? position + 1 : position - 1;
  }
  return position;
}

void EditTextModel::Select(std::size_t anchor, std::size_t caret) {
  anchor_ = Snap(anchor, false);
  caret_ = Snap(caret, false);
}

void EditTextModel::MoveCaret(std::size_t caret, bool extend) {
  caret_ = Snap(caret, false);
  if (!extend) anchor_ = caret_;
}

std::size_t EditTextModel::LineLength(std::size_t line) const {
  const std::size_t start = line_starts_[line];
  const std::size_t end = line + 1 < line_starts_.size() ? line_starts_[line + 1] - 2 : text_.size();
  return end - start;
}

std::size_t EditTextModel::LineFromChar(std::size_t position) const {
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), position);
  return static_cast<std::size_t>(it - line_starts_.begin()) - 1;
}

// Only the line starts of the breaks the change can make or break are looked at again (a break
// whose CR is one before the change up to one whose LF is one after it); those after it move by the
// change in length.
void EditTextModel::Replace(std::size_t start, std::size_t end, std::string_view text) {
  auto erase_begin = std::lower_bound(line_starts_.begin() + 1, line_starts_.end(), start + 1);
  auto erase_end = std::upper_bound(erase_begin, line_starts_.end(), end + 1);
  const std::size_t index = static_cast<std::size_t>(erase_begin - line_starts_.begin());
  line_starts_.erase(erase_begin, erase_end);

  text_.replace(start, end - start, text);
  const std::size_t grown = text.size();
  const std::size_t shrunk = end - start;
  for (std::size_t i = index; i < line_starts_.size(); ++i) line_starts_[i] = line_starts_[i] + grown - shrunk;

  std::vector<std::size_t> found;
  const std::size_t from = start > 0 ? start - 1 : 0;
  for (std::size_t i = from; i < start + grown && i + 1 < text_.size(); ++i) {
    if (text_[i] == '\r' && text_[i + 1] == '\n') found.push_back(i + 2);
  }
  // index still marks the gap, and the starts after it have been moved, so the list stays sorted.
  line_starts_.insert(line_starts_.begin() + static_cast<std::ptrdiff_t>(index), found.begin(), found.end());
}

void EditTextModel::ReplaceSelection(std::string_view text, bool can_undo, EditKind kind) {
  const std::size_t start = selection_start();
  const std::size_t end = selection_end();
  if (can_undo) {
    bool merged = false;
    // Typing merges only right behind the last typed text: after 3 characters at 10, the next must
    // go in at 13. undo_removed_ stays as it is, so a selection typed over still comes back.
    if (undo_valid_ && kind == undo_kind_ && kind == EditKind::kTyping && start == end &&
        start == undo_start_ + undo_length_) {
      undo_length_ += text.size();
      merged = true;
    } else if (undo_valid_ && kind == undo_kind_ && kind == EditKind::kDeleting && text.empty() &&
               undo_length_ == 0) {
      // Two Backspaces at the end of "abcd" take d at 3, then c, whose end is 3: the record
      // becomes "cd" at 2.
      if (end == undo_start_) {  // backwards, as Backspace goes
        undo_removed_.insert(0, text_, start, end - start);
        undo_start_ = start;
        merged = true;
      } else if (start == undo_start_) {  // forwards, as Delete goes
        undo_removed_.append(text_, start, end - start);
        merged = true;
      }
    }
    if (!merged) {
      undo_valid_ = true;
      undo_start_ = start;
      undo_length_ = text.size();
      undo_removed_.assign(text_, start, end - start);
    }
    undo_kind_ = kind;
  } else {
    EmptyUndo();
  }
  Replace(start, end, text);
  anchor_ = caret_ = start + text.size();
}

bool EditTextModel::Undo() {
  if (!undo_valid_) return false;
  const std::string restored = undo_removed_;
  // The two texts change places: after "xy" was typed over "abc" at 4, undo puts "abc" into [4, 7)
  // and keeps "xy" for the next undo.
  std::string removed(text_, undo_start_, undo_length_);
  Replace(undo_start_, undo_start_ + undo_length_, restored);
  undo_removed_ = std::move(removed);
  undo_length_ = restored.size();
  undo_kind_ = EditKind::kOther;
  anchor_ = undo_start_;
  caret_ = undo_start_ + restored.size();
  return true;
}

std::size_t EditTextModel::PreviousWordStart(std::size_t position) const {
  std::size_t p = std::min(position, text_.size());
  while (p > 0 && IsBlank(text_[p - 1]) && !(text_[p - 1] == '\n' && p >= 2 && text_[p - 2] == '\r')) --p;
  // If blanks were skipped on the way here, the line's start is the answer; a position already
  // there steps over the break to the end of the line above.
  if (p >= 2 && text_[p - 1] == '\n' && text_[p - 2] == '\r') return p == position ? p - 2 : p;
  while (p > 0 && !IsBlank(text_[p - 1])) --p;
  return p;
}

std::size_t EditTextModel::NextWordStart(std::size_t position) const {
  std::size_t p = std::min(position, text_.size());
  if (p + 1 < text_.size() + 1 && p < text_.size() && text_[p] == '\r' && p + 1 < text_.size() && text_[p + 1] == '\n') {
    return p + 2;
  }
  while (p < text_.size() && !IsBlank(text_[p])) ++p;
  while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
  return p;
}

void EditTextModel::WordAt(std::size_t position, std::size_t* start, std::size_t* end) const {
  std::size_t s = std::min(position, text_.size());
  std::size_t e = s;
  // A position on a blank, a break or the text's end takes the spaces and tabs around it, and may
  // give an empty range.
  if (s < text_.size() && !IsBlank(text_[s])) {
    while (s > 0 && !IsBlank(text_[s - 1])) --s;
    while (e < text_.size() && !IsBlank(text_[e])) ++e;
  } else {
    while (s > 0 && (text_[s - 1] == ' ' || text_[s - 1] == '\t')) --s;
    while (e < text_.size() && (text_[e] == ' ' || text_[e] == '\t')) ++e;
  }
  *start = s;
  *end = e;
}

}  // namespace platform::controls
