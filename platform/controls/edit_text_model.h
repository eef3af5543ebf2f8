// The text of an edit control, apart from any window: the bytes, the start of every line (kept up
// to date by each change, so that a change touches only the lines it spans), the selection and the
// single level of undo. Lines end at CR LF; a lone CR or LF is an ordinary character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::controls {

class EditTextModel {
 public:
  EditTextModel() : line_starts_{0} {}

  const std::string& text() const { return text_; }
  std::size_t size() const { return text_.size(); }

  // Replaces the whole text: the caret goes to the start, undo is emptied.
  void SetText(std::string_view text);

  // The selection runs between the anchor and the caret (the end that moves); both are held to the
  // text and never fall between the CR and LF of a line break.
  std::size_t anchor() const { return anchor_; }
  std::size_t caret() const { return caret_; }
  std::size_t selection_start() const { return anchor_ < caret_ ? anchor_ : caret_; }
  std::size_t selection_end() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool has_selection() const { return anchor_ != caret_; }
  void Select(std::size_t anchor, std::size_t caret);
  void MoveCaret(std::size_t caret, bool extend);

  // What a change merges with in the undo record: a run of typed characters, or of deletions, is
  // undone as one.
  enum class EditKind { kOther, kTyping, kDeleting };
  // Replaces the selection with text and puts the caret after it; with can_undo the change becomes
  // the undo record (merged with the previous one when both are of the same run), else the undo
  // record is emptied.
  void ReplaceSelection(std::string_view text, bool can_undo, EditKind kind = EditKind::kOther);

  bool CanUndo() const { return undo_valid_; }
  // Reverses the last change and selects what it put back; the reversal becomes the new undo record,
  // so a second undo redoes. False when there is nothing to undo.
  bool Undo();
  void EmptyUndo() { undo_valid_ = false; undo_kind_ = EditKind::kOther; }
  // Ends the current typing run: the next change starts a record of its own.
  void BreakUndoRun() { undo_kind_ = EditKind::kOther; }

  // Lines: at least one; a line's length leaves out its CR LF.
  std::size_t LineCount() const { return line_starts_.size(); }
  std::size_t LineStart(std::size_t line) const { return line_starts_[line]; }
  std::size_t LineLength(std::size_t line) const;
  std::size_t LineFromChar(std::size_t position) const;
  std::string_view Line(std::size_t line) const { return {text_.data() + LineStart(line), LineLength(line)}; }

  // Word boundaries for Ctrl+arrows and double clicks: words are runs of characters other than
  // blanks; a break is a word of its own.
  std::size_t PreviousWordStart(std::size_t position) const;
  std::size_t NextWordStart(std::size_t position) const;
  void WordAt(std::size_t position, std::size_t* start, std::size_t* end) const;

  // A position moved off the LF of a CR LF (towards the line's end when forward).
  std::size_t Snap(std::size_t position, bool forward) const;

 private:
  void Replace(std::size_t start, std::size_t end, std::string_view text);

  std::string text_;
  std::vector<std::size_t> line_starts_;
  std::size_t anchor_ = 0, caret_ = 0;

  bool undo_valid_ = false;
  EditKind undo_kind_ = EditKind::kOther;
  std::size_t undo_start_ = 0;    // where the change is in the text now
  std::size_t undo_length_ = 0;   // the length of what the change put there
  std::string undo_removed_;      // what the change took away
};

}  // namespace platform::controls
