/*
 * Turns hard lines into the rows on screen and keeps their start offsets in step with the text.
 * WrapHardLine does the breaking: Rebuild runs it over the whole model, Update over the lines a
 * change touched, CountAfter over a trial copy of them. The model must already hold the change
 * when Update runs, and must not yet hold it when CountAfter does. Without wrapping starts_ stays
 * empty and the queries answer from the model's lines.
 */
#include "platform/controls/edit_rows.h"

#include <algorithm>
#include <string>

namespace platform::controls {
namespace {

bool IsBreakBlank(char c) { return c == ' ' || c == '\t'; }

bool IsHardLineStart(std::string_view text, std::size_t position) {
  return position == 0 || (position >= 2 && text[position - 2] == '\r' && text[position - 1] == '\n');
}

// The start of the hard line holding position.
std::size_t HardLineStart(std::string_view text, std::size_t position) {
  while (!IsHardLineStart(text, position)) --position;
  return position;
}

}  // namespace

// Greedy, in one pass. With one pixel a character and width 4, "ab cd" reaches x = 4 after the c;
// the d would make 5, so the row breaks at 3, after the blank. "abcdef" has no blank and breaks at
// 4.
void WrapHardLine(std::string_view text, std::size_t from, std::size_t to, int width, const RowMeasure& measure,
                  std::vector<std::size_t>* starts) {
  // Pushed before any character is looked at, so an empty hard line still has one row.
  starts->push_back(from);
  std::size_t row = from;
  std::size_t after_blanks = 0;  // where the row may break: after its last blanks (0: nowhere yet)
  int x = 0;
  for (std::size_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsBreakBlank(text[i])) {
      x += measure.Advance(byte, x);
      after_blanks = i + 1;
      continue;
    }
    int advance = measure.Advance(byte, x);
    // Without i > row, a first character wider than the control would push the same start twice.
    if (x + advance > width && i > row) {
      row = after_blanks > row ? after_blanks : i;
      starts->push_back(row);
      after_blanks = 0;
      x = 0;
      // The part of the word already passed moves to the new row; its advances are taken again
      // because they may depend on x.
      for (std::size_t k = row; k < i; ++k) x += measure.Advance(static_cast<unsigned char>(text[k]), x);
      advance = measure.Advance(byte, x);
    }
    x += advance;
  }
}

void EditRows::Rebuild(const EditTextModel& model, bool wrap, int width, const RowMeasure& measure) {
  wrap_ = wrap;
  width_ = width;
  starts_.clear();
  if (!wrap_) {
    starts_.shrink_to_fit();
    return;
  }
  const std::string& text = model.text();
  for (std::size_t line = 0; line < model.LineCount(); ++line) {
    const std::size_t start = model.LineStart(line);
    WrapHardLine(text, start, start + model.LineLength(line), width_, measure, &starts_);
  }
}

std::pair<std::size_t, std::size_t> EditRows::Update(const EditTextModel& model, std::size_t start, std::size_t old_end,
                                                     std::size_t new_end, const RowMeasure& measure) {
  const std::size_t first_line = model.LineFromChar(start);
  // A CR at the end of what came in may make a break with the LF after it: the line after that
  // break is new too.
  const std::size_t last_line = model.LineFromChar(std::min(new_end + 1, model.size()));
  if (!wrap_) return {first_line, last_line};
  const std::size_t from = model.LineStart(first_line);
  const std::size_t to = model.LineStart(last_line) + model.LineLength(last_line);
  // The old rows of those lines end where the lines ended before the change.
  const std::size_t old_to = to + old_end - new_end;
  auto erase_begin = std::lower_bound(starts_.begin(), starts_.end(), from);
  // The end is included for the sake of an empty last line, whose row starts right at old_to. The
  // next hard line began two further on, past its CR LF, and stays.
  auto erase_end = std::upper_bound(erase_begin, starts_.end(), old_to);
  const auto index = erase_begin - starts_.begin();
  starts_.erase(erase_begin, erase_end);
  // Moved before the new rows go in, since those are already counted in the new text.
  for (auto it = starts_.begin() + index; it != starts_.end(); ++it) *it = *it + new_end - old_end;

  std::vector<std::size_t> rows;
  const std::string& text = model.text();
  for (std::size_t line = first_line; line <= last_line; ++line) {
    const std::size_t line_start = model.LineStart(line);
    WrapHardLine(text, line_start, line_start + model.LineLength(line), width_, measure, &rows);
  }
  starts_.insert(starts_.begin() + index, rows.begin(), rows.end());
  const auto first = static_cast<std::size_t>(index);
  return {first, first + rows.size() - 1};
}

std::size_t EditRows::CountAfter(const EditTextModel& model, std::size_t start, std::size_t end,
                                 std::string_view insert, const RowMeasure& measure) const {
  const std::string& text = model.text();
  const std::size_t from = HardLineStart(text, start);
  const std::size_t last_line = model.LineFromChar(end);
  const std::size_t to = model.LineStart(last_line) + model.LineLength(last_line);
  std::string changed;
  changed.reserve(to - from + insert.size());
  changed.append(text, from, start - from).append(insert).append(text, end, to - end);

  std::size_t rows = 0;
  std::vector<std::size_t> starts;
  std::size_t line_start = 0;
  // Goes one past the last character to close the final line, which has no break after it.
  for (std::size_t i = 0; i <= changed.size(); ++i) {
    const bool at_break = i + 1 < changed.size() && changed[i] == '\r' && changed[i + 1] == '\n';
    if (!at_break && i < changed.size()) continue;
    starts.clear();
    if (wrap_) WrapHardLine(changed, line_start, i, width_, measure, &starts);
    rows += wrap_ ? starts.size() : 1;
    if (at_break) {
      line_start = i + 2;
      ++i;
    }
  }
  // to ends a hard line, so its row is the last those lines hold now. With 10 rows in all, 3 of
  // them here and 5 after the change, the answer is 12.
  const std::size_t now = FromChar(model, to) - FromChar(model, from) + 1;
  return Count(model) - now + rows;
}

std::size_t EditRows::Length(const EditTextModel& model, std::size_t row) const {
  if (!wrap_) return model.LineLength(row);
  const std::size_t start = starts_[row];
  if (row + 1 == starts_.size()) return model.size() - start;
  const std::size_t next = starts_[row + 1];
  return Continues(model, row + 1) ? next - start : next - 2 - start;
}

std::size_t EditRows::FromChar(const EditTextModel& model, std::size_t position) const {
  if (!wrap_) return model.LineFromChar(position);
  // A position where a soft row starts belongs to that row, not to the end of the one before.
  // starts_ begins with 0, so the subtraction can't pass below zero.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

bool EditRows::Continues(const EditTextModel& model, std::size_t row) const {
  return wrap_ && row > 0 && !IsHardLineStart(model.text(), starts_[row]);
}

}  // namespace platform::controls
