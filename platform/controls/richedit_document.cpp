/*
 * Holds a text with one format index per byte and keeps the two equally long through every edit.
 * Text changes go through Replace, which edits the model, splices the indices at the same place
 * and finds the URLs again. Undoable edits read the text to be removed before they call it and
 * keep both sides of the change as a step, which Undo and Redo play in either direction.
 */
#include "platform/controls/richedit_document.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/richedit_messages.h"
#include "platform/system/char_case.h"

namespace platform::controls {
namespace {

// Each of these effects has the same bit value as its CFM_ mask. CFE_AUTOCOLOR is left out because
// it travels with CFM_COLOR.
constexpr win::DWORD kEffectBits = win::CFE_BOLD | win::CFE_ITALIC | win::CFE_UNDERLINE | win::CFE_STRIKEOUT | win::CFE_LINK;

bool IsWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0;
}

bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.size() - at >= prefix.size() && EqualNoCase1252(text.substr(at, prefix.size()), prefix);
}

}  // namespace

RichDocument::RichDocument() : formats_{CharFormat{}} {}

// Entries are never removed, so an index stays good for the life of the document. Adding one may
// move the table's storage, which ends references got from FormatAt.
std::uint32_t RichDocument::Intern(const CharFormat& format) {
  if (last_interned_ < formats_.size() && formats_[last_interned_] == format) return last_interned_;
  for (std::uint32_t i = 0; i < formats_.size(); ++i) {
    if (formats_[i] == format) return last_interned_ = i;
  }
  formats_.push_back(format);
  return last_interned_ = static_cast<std::uint32_t>(formats_.size() - 1);
}

// Without a pending typing format, new text continues the byte before the selection: between a
// bold and a plain byte it comes out bold. At position 0 it follows the first byte.
CharFormat RichDocument::InsertionFormat() const {
  if (typing_format_valid_) return typing_format_;
  const std::size_t at = model_.selection_start();
  if (at > 0) return FormatAt(at - 1);
  if (at < size()) return FormatAt(at);
  return default_format();
}

void RichDocument::SetDefaultFormat(const CharFormat& format) {
  formats_[0] = format;
  // A table entry may now be the same as the default one; lookups still find the first.
}

void RichDocument::Replace(std::size_t start, std::size_t end, const RichText& rich) {
  model_.Select(start, end);
  start = model_.selection_start();
  end = model_.selection_end();
  // From this call until the insertion below, the indices do not match the text, so nothing in
  // between may look up a byte's format.
  model_.ReplaceSelection(rich.text, false);
  char_format_.erase(char_format_.begin() + static_cast<std::ptrdiff_t>(start),
                     char_format_.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<std::uint32_t> added;
  added.reserve(rich.text.size());
  for (const FormatRun& run : rich.runs) added.insert(added.end(), run.length, Intern(run.format));
  // Evens out runs that do not add up to the text: with 5 bytes and runs covering 3, the last two
  // take the third one's format. Without runs the default is used.
  added.resize(rich.text.size(), added.empty() ? 0 : added.back());
  char_format_.insert(char_format_.begin() + static_cast<std::ptrdiff_t>(start), added.begin(), added.end());
  typing_format_valid_ = false;
  if (detect_urls_) DetectUrls();
}

RichText RichDocument::Range(std::size_t start, std::size_t end) const {
  RichText out;
  end = std::min(end, size());
  start = std::min(start, end);
  out.text = text().substr(start, end - start);
  for (std::size_t i = start; i < end;) {
    std::size_t j = i;
    while (j < end && char_format_[j] == char_format_[i]) ++j;
    // Indices 0 0 3 3 3 give runs of 2 and 3. Formats are copied, so a saved step is unaffected
    // when SetDefaultFormat changes entry 0.
    out.runs.push_back({j - i, formats_[char_format_[i]]});
    i = j;
  }
  return out;
}

void RichDocument::Record(Step step) {
  redo_.clear();
  if (limit_ == 0) return;
  undo_.push_back(std::move(step));
  while (undo_.size() > (multilevel_ ? limit_ : 1)) undo_.pop_front();
}

void RichDocument::ReplaceSelection(std::string_view text, bool undoable) {
  RichText rich;
  rich.text.assign(text);
  rich.runs.push_back({rich.text.size(), InsertionFormat()});
  ReplaceSelection(rich, undoable);
}

void RichDocument::ReplaceSelection(const RichText& rich, bool undoable) {
  typing_run_ = false;
  const std::size_t start = model_.selection_start(), end = model_.selection_end();
  Step step{start, Range(start, end), rich, model_.anchor(), model_.caret()};
  Replace(start, end, rich);
  if (undoable) Record(std::move(step));
  else EmptyUndo();
}

// Joins the last step when the caret stands right behind what it inserted: a step at 3 that put in
// "ab" ends at 5, so a byte typed at 5 extends it and one Undo takes out all three.
void RichDocument::Type(std::string_view text) {
  const std::size_t start = model_.selection_start(), end = model_.selection_end();
  const CharFormat format = InsertionFormat();
  RichText rich{std::string(text), {{text.size(), format}}};
  // EmptyUndo leaves typing_run_ set, so the list must be tested before its last step is used.
  if (typing_run_ && start == end && !undo_.empty()) {
    Step& last = undo_.back();
    if (last.start + last.inserted.text.size() == start) {
      Replace(start, end, rich);
      last.inserted.text.append(text);
      last.inserted.runs.push_back({text.size(), format});
      redo_.clear();
      typing_format_ = format;
      typing_format_valid_ = true;
      return;
    }
  }
  Step step{start, Range(start, end), rich, model_.anchor(), model_.caret()};
  Replace(start, end, rich);
  Record(std::move(step));
  typing_run_ = true;
  typing_format_ = format;
  typing_format_valid_ = true;
}

void RichDocument::SetText(const RichText& rich) {
  Replace(0, size(), rich);
  model_.Select(0, 0);
  EmptyUndo();
}

void RichDocument::SetUndoMode(bool multilevel, std::size_t limit) {
  multilevel_ = multilevel;
  limit_ = limit;
  if (limit_ == 0) EmptyUndo();
  while (undo_.size() > (multilevel_ ? limit_ : std::min<std::size_t>(limit_, 1))) undo_.pop_front();
  if (!multilevel_) redo_.clear();
}

bool RichDocument::Undo() {
  if (undo_.empty()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  typing_run_ = false;
  // The length of the inserted text tells what to take out: if "b" at 1 became "XY", [1, 3) is
  // replaced by "b", which is then left selected.
  Replace(step.start, step.start + step.inserted.text.size(), step.removed);
  model_.Select(step.start, step.start + step.removed.text.size());
  // The reversal: redone by Redo, or with one level by the next Undo.
  Step back{step.start, step.inserted, step.removed, step.sel_anchor, step.sel_caret};
  // Redo plays a step forward, so it is kept as it was. With one level the swapped copy takes its
  // place, and further undos flip between the two states.
  if (multilevel_) redo_.push_back(std::move(step));
  else undo_.push_back(std::move(back));
  return true;
}

bool RichDocument::Redo() {
  if (!multilevel_ || redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  typing_run_ = false;
  Replace(step.start, step.start + step.removed.text.size(), step.inserted);
  model_.Select(step.start + step.inserted.text.size(), step.start + step.inserted.text.size());
  // Pushed directly, because Record would clear the steps still waiting to be redone.
  undo_.push_back(std::move(step));
  return true;
}

void RichDocument::ApplyFormat(std::size_t start, std::size_t end, const CharFormat& format, win::DWORD mask) {
  auto merged = [&](CharFormat f) {
    if (mask & win::CFM_FACE) f.face = format.face;
    if (mask & win::CFM_SIZE) f.height = format.height;
    if (mask & win::CFM_COLOR) {
      f.colour = format.colour;
      // Automatic colour is a flag beside the colour value, so both are replaced together; a flag
      // left behind would make DrawLine ignore the new colour.
      f.effects = (f.effects & ~win::CFE_AUTOCOLOR) | (format.effects & win::CFE_AUTOCOLOR);
    }
    const win::DWORD bits = mask & kEffectBits;
    // Masked bits are cleared, then taken from the given format: a mask of bold and italic with
    // only bold set turns italic off.
    f.effects = (f.effects & ~bits) | (format.effects & bits);
    return f;
  };
  end = std::min(end, size());
  start = std::min(start, end);
  if (start == end) {
    typing_format_ = merged(InsertionFormat());
    typing_format_valid_ = true;
    return;
  }
  // One look-up per run of equal formats.
  std::uint32_t from = char_format_[start] + 1, to = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (char_format_[i] != from) {
      from = char_format_[i];
      // merged works on its own copy, so the table may grow inside Intern without harm.
      to = Intern(merged(formats_[from]));
    }
    char_format_[i] = to;
  }
  typing_format_valid_ = false;
}

CharFormat RichDocument::RangeFormat(std::size_t start, std::size_t end, win::DWORD* mask) const {
  end = std::min(end, size());
  start = std::min(start, end);
  win::DWORD same = win::CFM_FACE | win::CFM_SIZE | win::CFM_COLOR | kEffectBits;
  if (start == end) {
    if (mask) *mask = same;
    CharFormat f = InsertionFormat();
    if (IsLink(start > 0 ? start - 1 : start)) f.effects |= win::CFE_LINK;
    return f;
  }
  CharFormat first = FormatAt(start);
  if (IsLink(start)) first.effects |= win::CFE_LINK;
  std::uint32_t seen = char_format_[start];
  for (std::size_t i = start; i < end; ++i) {
    const bool link = IsLink(i);
    // Tested for each byte, ahead of the skip below, because a detected URL can begin or end in
    // the middle of a run with one index.
    if ((((first.effects & win::CFE_LINK) != 0) != link)) same &= ~win::CFM_LINK;
    if (char_format_[i] == seen && i != start) continue;
    seen = char_format_[i];
    const CharFormat& f = formats_[seen];
    if (f.face != first.face) same &= ~win::CFM_FACE;
    if (f.height != first.height) same &= ~win::CFM_SIZE;
    if (f.colour != first.colour || ((f.effects ^ first.effects) & win::CFE_AUTOCOLOR)) same &= ~win::CFM_COLOR;
    // The XOR leaves the effects that differ: bold against bold italic clears only the italic bit.
    same &= ~((f.effects ^ first.effects) & (kEffectBits & ~win::CFE_LINK));
  }
  if (mask) *mask = same;
  return first;
}

void RichDocument::SetUrlDetection(bool on) {
  detect_urls_ = on;
  urls_.clear();
  if (on) DetectUrls();
}

void RichDocument::DetectUrls() {
  urls_.clear();
  static constexpr std::string_view kStarts[] = {"http://", "https://", "ftp://", "mailto:", "www."};
  const std::string& t = text();
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && IsSpace1252(static_cast<unsigned char>(t[i]))) ++i;
    std::size_t j = i;
    while (j < t.size() && !IsSpace1252(static_cast<unsigned char>(t[j]))) ++j;
    for (std::string_view start : kStarts) {
      if (j - i > start.size() && StartsNoCase(t, i, start)) {
        urls_.emplace_back(i, j);
        break;
      }
    }
    i = j;
  }
}

bool RichDocument::LinkRange(std::size_t position, std::size_t* start, std::size_t* end) const {
  if (position >= size()) return false;
  // The largest second value makes the search pass every range that starts at or before the
  // position, so only the one before the result can hold it. With [4, 12) and [20, 30), position
  // 15 finds [4, 12), which ends too early.
  auto it = std::upper_bound(urls_.begin(), urls_.end(), std::make_pair(position, static_cast<std::size_t>(-1)));
  if (it != urls_.begin() && std::prev(it)->second > position) {
    *start = std::prev(it)->first;
    *end = std::prev(it)->second;
    return true;
  }
  if (!(FormatAt(position).effects & win::CFE_LINK)) return false;
  std::size_t a = position, b = position;
  while (a > 0 && (FormatAt(a - 1).effects & win::CFE_LINK)) --a;
  while (b < size() && (FormatAt(b).effects & win::CFE_LINK)) ++b;
  *start = a;
  *end = b;
  return true;
}

bool RichDocument::IsLink(std::size_t position) const {
  std::size_t a = 0, b = 0;
  return LinkRange(position, &a, &b);
}

long RichDocument::Find(std::string_view what, long from, long to, win::DWORD flags) const {
  const std::string& t = text();
  const long n = static_cast<long>(t.size());
  if (what.empty()) return -1;
  const bool down = (flags & win::FR_DOWN) != 0;
  from = from < 0 ? n : std::min(from, n);
  to = to < 0 ? (down ? n : 0) : std::min(to, n);
  const long low = down ? from : to;
  const long high = down ? to : from;  // the match lies inside [low, high]
  if (high - low < static_cast<long>(what.size())) return -1;
  const bool match_case = (flags & win::FR_MATCHCASE) != 0;
  const bool whole = (flags & win::FR_WHOLEWORD) != 0;
  auto equal = [match_case](char a, char b) {
    return match_case ? a == b
                      : LowerCase1252(static_cast<unsigned char>(a)) == LowerCase1252(static_cast<unsigned char>(b));
  };
  // Neighbours are read from the whole text, not just [low, high], so "cat" is refused in "cats"
  // even when the range stops before the s.
  auto whole_at = [&](long at) {
    if (!whole) return true;
    const long after = at + static_cast<long>(what.size());
    return (at == 0 || !IsWordByte(static_cast<unsigned char>(t[at - 1]))) &&
           (after >= n || !IsWordByte(static_cast<unsigned char>(t[after])));
  };
  const char* begin = t.data() + low;
  const char* end = t.data() + high;
  if (down) {
    const char* last = end - what.size();  // the last place a match may start
    const char* at = begin;
    // The first byte is found with memchr (in either case when the search ignores case), the rest
    // compared in place.
    const auto first = static_cast<unsigned char>(what[0]);
    const unsigned char other = match_case ? first : (LowerCase1252(first) == first ? UpperCase1252(first) : LowerCase1252(first));
    while (at <= last) {
      const void* hit = std::memchr(at, first, static_cast<std::size_t>(last - at) + 1);
      if (other != first) {
        // Looks only in front of the first hit, so a hit here is nearer and wins; without a first
        // hit it covers every remaining start.
        const void* hit2 = std::memchr(at, other, static_cast<std::size_t>((hit ? static_cast<const char*>(hit) : last + 1) - at));
        if (hit2) hit = hit2;
      }
      if (!hit) return -1;
      at = static_cast<const char*>(hit);
      const bool same = match_case ? std::memcmp(at + 1, what.data() + 1, what.size() - 1) == 0
                                   : std::equal(what.begin() + 1, what.end(), at + 1, equal);
      if (same && whole_at(static_cast<long>(at - t.data()))) return static_cast<long>(at - t.data());
      ++at;
    }
    return -1;
  }
  // Begins at the highest start that still ends by high: with 10 bytes, a sought length of 3 and
  // from -1, that is 7.
  for (long at = high - static_cast<long>(what.size()); at >= low; --at) {
    if (std::equal(what.begin(), what.end(), t.begin() + at, equal) && whole_at(at)) return at;
  }
  return -1;
}

}  // namespace platform::controls
