// The content of a rich edit control, apart from any window: the text and selection of the EDIT
// text model, a character format for every byte (an index into a table of distinct formats),
// undo and redo steps, links found by URL detection, and search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/gdi_types.h"
#include "platform/base/win_types.h"
#include "platform/controls/edit_text_model.h"

namespace platform::controls {

struct CharFormat {
  win::LONG height = 200;  // twips
  win::COLORREF colour = 0;
  win::DWORD effects = 0x40000000;  // CFE_AUTOCOLOR
  std::string face = "Arial";       // last, so that comparisons look at the numbers first
  bool operator==(const CharFormat&) const = default;
};

// Text with a format for each run of it.
struct FormatRun {
  std::size_t length = 0;
  CharFormat format;
};
struct RichText {
  std::string text;
  std::vector<FormatRun> runs;  // lengths add up to text.size()
};

class RichDocument {
 public:
  RichDocument();

  const EditTextModel& model() const { return model_; }
  const std::string& text() const { return model_.text(); }
  std::size_t size() const { return model_.size(); }

  void Select(std::size_t anchor, std::size_t caret) { model_.Select(anchor, caret); typing_format_valid_ = false; }
  void MoveCaret(std::size_t caret, bool extend) { model_.MoveCaret(caret, extend); typing_format_valid_ = false; }

  // Replaces the selection with text in the insertion format (or in the runs given), the caret
  // after it. An undoable change becomes a step of the undo list; any other empties it.
  void ReplaceSelection(std::string_view text, bool undoable);
  void ReplaceSelection(const RichText& rich, bool undoable);
  // Replaces everything (undo emptied, caret at the start).
  void SetText(const RichText& rich);

  // The format of one byte, and the format new text takes at the caret.
  const CharFormat& FormatAt(std::size_t position) const { return formats_[char_format_[position]]; }
  CharFormat InsertionFormat() const;
  const CharFormat& default_format() const { return formats_[0]; }
  void SetDefaultFormat(const CharFormat& format);
  // Applies the masked parts of a format (CFM_... bits) to [start, end); an empty range sets the
  // format of the next typed text.
  void ApplyFormat(std::size_t start, std::size_t end, const CharFormat& format, win::DWORD mask);
  // The format of the range's first byte and the mask of what is the same all through it.
  CharFormat RangeFormat(std::size_t start, std::size_t end, win::DWORD* mask) const;
  // The text of a range as runs.
  RichText Range(std::size_t start, std::size_t end) const;

  // Undo: with multiple levels a list of at most `limit` steps and a redo list; with one level a
  // second undo redoes. A limit of 0 turns undo off.
  void SetUndoMode(bool multilevel, std::size_t limit);
  bool multilevel() const { return multilevel_; }
  std::size_t undo_limit() const { return limit_; }
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return multilevel_ && !redo_.empty(); }
  bool Undo();
  bool Redo();
  void EmptyUndo() { undo_.clear(); redo_.clear(); }
  void BreakTypingRun() { typing_run_ = false; }
  // Typed characters join the last step while they continue it.
  void Type(std::string_view text);

  // URL detection: runs that start with a scheme (http://, https://, ftp://, mailto:) or www.
  void SetUrlDetection(bool on);
  bool url_detection() const { return detect_urls_; }
  // Whether a byte is part of a link (CFE_LINK or a detected URL), and the link's whole range.
  bool IsLink(std::size_t position) const;
  bool LinkRange(std::size_t position, std::size_t* start, std::size_t* end) const;

  // Search between from and to (to -1 for the end) for text; backward unless FR_DOWN is among the
  // flags. Answers the position or -1.
  long Find(std::string_view what, long from, long to, win::DWORD flags) const;

 private:
  struct Step {
    std::size_t start = 0;
    RichText removed;        // what the change took away
    RichText inserted;       // what it put there
    std::size_t sel_anchor = 0, sel_caret = 0;  // the selection before
  };
  void Replace(std::size_t start, std::size_t end, const RichText& rich);
  std::uint32_t Intern(const CharFormat& format);
  void Record(Step step);
  void DetectUrls();

  EditTextModel model_;
  std::vector<CharFormat> formats_;        // [0] is the default format
  std::vector<std::uint32_t> char_format_;  // one per byte of the text
  mutable std::uint32_t last_interned_ = 0;
  CharFormat typing_format_;
  bool typing_format_valid_ = false;

  bool multilevel_ = true;
  std::size_t limit_ = 100;
  std::deque<Step> undo_;
  std::vector<Step> redo_;
  bool typing_run_ = false;

  bool detect_urls_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> urls_;  // sorted [start, end)
};

}  // namespace platform::controls
