// The rows an edit control shows: its hard lines, or, in a multi-line control that wraps (no
// ES_AUTOHSCROLL), the pieces its hard lines are broken into at the control's width. A row breaks
// after the last run of blanks that fits (blanks may hang past the edge) or, in a word wider than
// the control, before the first character that does not fit; a row holds at least one character.
// The soft row starts are kept per change: only the hard lines a change touched are wrapped again.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/controls/edit_text_model.h"

namespace platform::controls {

// A byte's advance at x pixels from its row's left end.
class RowMeasure {
 public:
  virtual ~RowMeasure() = default;
  virtual int Advance(unsigned char byte, int x) const = 0;
};

// The starts of the rows of one hard line, text[from, to), appended to *starts.
void WrapHardLine(std::string_view text, std::size_t from, std::size_t to, int width, const RowMeasure& measure,
                  std::vector<std::size_t>* starts);

class EditRows {
 public:
  bool wrapping() const { return wrap_; }
  int width() const { return width_; }

  // Lays out the whole text again: wrapped at width, or one row per hard line.
  void Rebuild(const EditTextModel& model, bool wrap, int width, const RowMeasure& measure);
  // After the model replaced text[start, old_end) by text[start, new_end): wraps again the hard
  // lines the change touched; answers the first and last row they now make.
  std::pair<std::size_t, std::size_t> Update(const EditTextModel& model, std::size_t start, std::size_t old_end,
                                             std::size_t new_end, const RowMeasure& measure);
  // How many rows there would be if text[start, end) became insert.
  std::size_t CountAfter(const EditTextModel& model, std::size_t start, std::size_t end, std::string_view insert,
                         const RowMeasure& measure) const;

  std::size_t Count(const EditTextModel& model) const { return wrap_ ? starts_.size() : model.LineCount(); }
  std::size_t Start(const EditTextModel& model, std::size_t row) const {
    return wrap_ ? starts_[row] : model.LineStart(row);
  }
  // A row's length leaves out a CR LF; a row that goes on in the next keeps its hanging blanks.
  std::size_t Length(const EditTextModel& model, std::size_t row) const;
  std::size_t FromChar(const EditTextModel& model, std::size_t position) const;
  // Whether a row goes on from the one before it (it starts where no hard line does).
  bool Continues(const EditTextModel& model, std::size_t row) const;

 private:
  bool wrap_ = false;
  int width_ = 0;
  std::vector<std::size_t> starts_;  // only while wrapping
};

}  // namespace platform::controls
