/*
 * Turns RTF bytes into plain text plus format runs in one pass over the input. Each opening brace
 * pushes a copy of the current group state and each closing brace drops it, which is how
 * formatting and destination return to what they were outside the group. Control words alter the
 * top state or the font and colour tables, while shown characters are appended with a format
 * worked out from that state. A version counter ties the two sides together: whatever changes the
 * format raises it, and the format and the current run are looked at again only then.
 */
#include "platform/controls/rtf_reader.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/controls/richedit_messages.h"

namespace platform::controls {
namespace {

// Bounds for \fs. A half-point is 10 units of CharFormat height, so heights read from a document
// lie between 10 and 16380.
constexpr int kMinHalfPoints = 1;
constexpr int kMaxHalfPoints = 1638;

// Where the bytes of a group go. kFieldResult is written just like kText; kSkip drops its bytes.
enum class Destination { kText, kSkip, kFontTable, kColourTable, kFieldResult };

struct GroupState {
  Destination destination = Destination::kText;
  int font = -1;  // -1: the document's default font
  int half_points = 0;  // 0: the base size
  int colour = -1;      // -1: automatic
  // Holds only the bold, italic, underline and strikeout bits. The link flag is separate so that
  // \plain can clear these without ending a link.
  win::DWORD effects = 0;
  int unicode_skip = 1;
  bool link = false;
  bool first_token = true;  // nothing read in the group yet
};

// Good for one Run: tables, stack and counters are not reset afterwards. The output is borrowed
// and must outlive the reader.
class Reader {
 public:
  Reader(std::string_view data, const CharFormat& base, RichText* out) : data_(data), base_(base), out_(out) {}

  bool Run() {
    if (!LooksLikeRtf(data_)) return false;
    stack_.reserve(kRtfMaxDepth);
    while (pos_ < data_.size()) {
      const char c = data_[pos_++];
      switch (c) {
        case '{':
          if (stack_.size() >= kRtfMaxDepth) return false;
          // A nested group inherits everything, including a skipped destination, so the groups
          // inside an ignored one are ignored too unless a table word redirects them.
          stack_.push_back(stack_.empty() ? GroupState{} : Top());
          Top().first_token = true;
          break;
        case '}':
          if (stack_.empty()) return false;
          EndGroup();
          if (stack_.empty()) return true;  // the document's own group is closed
          break;
        case '\\':
          ControlWord();
          break;
        case '\r':
        case '\n':
          break;
        default: {
          if (stack_.empty()) break;
          Top().first_token = false;
          if (skip_chars_ > 0 || !Writing()) {
            Char(c);
            break;
          }
          // Plain text up to the next special byte goes in at once.
          std::size_t end = pos_;
          while (end < data_.size() && !IsSpecial(data_[end])) ++end;
          // The byte c is already consumed, hence the -1 and +1: for "abc\b" pos_ is 1 and end is
          // 3, which gives substr(0, 3), "abc".
          AppendChunk(data_.substr(pos_ - 1, end - pos_ + 1));
          pos_ = end;
          break;
        }
      }
    }
    return true;  // an unclosed document keeps what it holds
  }

 private:
  GroupState& Top() { return stack_.back(); }

  void EndGroup() {
    const Destination d = Top().destination;
    // Keeps a font name that its group closes without a ';'. After a ';' the index is already -1
    // and the call stores nothing.
    if (d == Destination::kFontTable && !stack_.empty()) FinishFont();
    stack_.pop_back();
    // The enclosing group's format is in force again, so the cached one is stale.
    ++version_;
  }

  // Stores the name gathered for the current table entry, a repeated index replacing the earlier
  // name, and resets for the next entry. It may be called at any time, as nothing is stored
  // without both an index and a name.
  void FinishFont() {
    if (font_index_ >= 0 && !font_name_.empty()) fonts_[font_index_] = font_name_;
    // The table may have changed under the cached face. Format only looks up indexes of 0 or more,
    // so -2 forces a new lookup.
    current_font_ = -2;
    font_name_.clear();
    font_index_ = -1;
  }

  // The format of the text now read, worked out again only after a word changed it.
  const CharFormat& Format() {
    if (format_version_ != version_) {
      const GroupState& g = Top();
      const int font = g.font >= 0 ? g.font : default_font_;
      if (font != current_font_) {
        current_face_ = base_.face;
        // 31 characters are what CHARFORMATA::szFaceName holds beside its terminator. A font the
        // table lacks keeps the base face.
        if (auto it = fonts_.find(font); it != fonts_.end()) current_face_ = it->second.substr(0, 31);
        current_font_ = font;
      }
      current_.height = base_.height;
      current_.colour = base_.colour;
      current_.effects = base_.effects;
      if (current_.face != current_face_) current_.face = current_face_;
      // \fs24 gives a height of 240, which is 12 points.
      if (g.half_points > 0) current_.height = g.half_points * 10;
      // An index past the table, or an entry stored as -1, leaves the base colour and its
      // automatic flag as they are.
      if (g.colour >= 0 && static_cast<std::size_t>(g.colour) < colours_.size() && colours_[g.colour] >= 0) {
        current_.colour = static_cast<win::COLORREF>(colours_[g.colour]);
        current_.effects &= ~win::CFE_AUTOCOLOR;
      }
      current_.effects = (current_.effects & ~(win::CFE_BOLD | win::CFE_ITALIC | win::CFE_UNDERLINE | win::CFE_STRIKEOUT)) | g.effects;
      if (g.link) current_.effects |= win::CFE_LINK;
      format_version_ = version_;
    }
    return current_;
  }

  // Adds one byte and keeps the run lengths adding up to the text length. A raised version does
  // not always mean a new format, as with \b0 where bold was off already, so the formats are
  // compared before a run is started.
  void Append(char c) {
    const CharFormat& f = Format();
    if (run_version_ != version_ || out_->runs.empty()) {
      if (out_->runs.empty() || !(out_->runs.back().format == f)) out_->runs.push_back({0, f});
      run_version_ = version_;
    }
    out_->text.push_back(c);
    ++out_->runs.back().length;
  }

  static bool IsSpecial(char c) { return c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n'; }

  // Needs at least one byte. The first goes through Append, which settles the run; the rest share
  // its format, since no control word lies between them.
  void AppendChunk(std::string_view text) {
    Append(text[0]);
    out_->text.append(text.substr(1));
    out_->runs.back().length += text.size() - 1;
  }

  void AppendBreak() {
    Append('\r');
    Append('\n');
  }

  void Char(char c) {
    if (skip_chars_ > 0) {
      --skip_chars_;
      return;
    }
    switch (Top().destination) {
      case Destination::kText:
      case Destination::kFieldResult:
        Append(c);
        break;
      case Destination::kFontTable:
        if (c == ';') FinishFont();
        else font_name_.push_back(c);
        break;
      case Destination::kColourTable:
        if (c == ';') {
          // The ';' ends an entry, and one without components counts as automatic. The table
          // ";\red255\green0\blue0;" therefore gives -1 and 0x0000FF, making \cf1 red.
          colours_.push_back(colour_set_ ? static_cast<long>(red_ | (green_ << 8) | (blue_ << 16)) : -1);
          red_ = green_ = blue_ = 0;
          colour_set_ = false;
        }
        break;
      case Destination::kSkip:
        break;
    }
  }

  int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads what follows a backslash: a symbol, or a word of letters with an optional signed number.
  // Expects pos_ on the byte after the backslash; a backslash that ends the input is ignored.
  void ControlWord() {
    if (pos_ >= data_.size()) return;
    const char c = data_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      Symbol(c);
      return;
    }
    const std::size_t start = pos_;
    while (pos_ < data_.size() && IsLetter(data_[pos_]) && pos_ - start < 32) ++pos_;
    const std::string_view word = data_.substr(start, pos_ - start);
    bool has_value = false;
    bool negative = false;
    long value = 0;
    if (pos_ < data_.size() && data_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < data_.size() && data_[pos_] >= '0' && data_[pos_] <= '9') {
      if (digits < 10) value = value * 10 + (data_[pos_] - '0');
      ++digits;
      ++pos_;
      has_value = true;
    }
    // Word casts values to int and relies on this ceiling.
    value = std::min(value, 0x7FFFFFFFL);
    if (negative) value = -value;
    // One space belongs to the word as its delimiter; a second one is text.
    if (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
    if (stack_.empty()) return;
    Word(word, has_value, value);
    // Cleared only after Word, which needs to know whether it was given the group's first token.
    Top().first_token = false;
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  void Symbol(char c) {
    if (stack_.empty()) return;
    const bool first = Top().first_token;
    Top().first_token = false;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Char(c);
        break;
      case '\'': {
        // \'e9 gives 14 * 16 + 9 = 233, the byte 0xE9. Without two hex digits nothing is consumed,
        // and what follows is read as ordinary input.
        if (pos_ + 2 <= data_.size() && Hex(data_[pos_]) >= 0 && Hex(data_[pos_ + 1]) >= 0) {
          Char(static_cast<char>(Hex(data_[pos_]) * 16 + Hex(data_[pos_ + 1])));
          pos_ += 2;
        }
        break;
      }
      case '*':
        // Counts only as the first token of a group, where it marks a destination that readers may
        // ignore.
        if (first) Top().destination = Destination::kSkip;
        break;
      case '~':
        Char('\xA0');
        break;
      case '_':
        Char('-');
        break;
      case '\r':
      case '\n':
        // A backslash before a line end acts as \par. With CR LF the CR makes the break and Run
        // then passes over the LF.
        if (Writing()) AppendBreak();
        break;
      case '\t':
        Char('\t');
        break;
      default:
        break;  // \- and other symbols show nothing
    }
  }

  bool Writing() const {
    const Destination d = stack_.back().destination;
    return d == Destination::kText || d == Destination::kFieldResult;
  }

  void Word(std::string_view w, bool has_value, long value) {
    GroupState& g = Top();
    const bool first = g.first_token;
    // A bare \b or a non-zero number turns the effect on; \b0 turns it off.
    const bool on = !has_value || value != 0;
    auto effect = [&](win::DWORD bit, bool set) {
      g.effects = set ? (g.effects | bit) : (g.effects & ~bit);
      ++version_;
    };
    if (w == "par" || w == "line") {
      if (Writing() && skip_chars_ == 0) AppendBreak();
      else if (skip_chars_ > 0) --skip_chars_;
    } else if (w == "tab") {
      Char('\t');
    } else if (w == "b") {
      effect(win::CFE_BOLD, on);
    } else if (w == "i") {
      effect(win::CFE_ITALIC, on);
    } else if (w == "ul") {
      effect(win::CFE_UNDERLINE, on);
    } else if (w == "ulnone") {
      effect(win::CFE_UNDERLINE, false);
    } else if (w == "strike") {
      effect(win::CFE_STRIKEOUT, on);
    } else if (w == "fs") {
      g.half_points = has_value ? static_cast<int>(std::clamp<long>(value, kMinHalfPoints, kMaxHalfPoints)) : 0;
      ++version_;
    } else if (w == "cf") {
      g.colour = has_value ? static_cast<int>(std::max<long>(value, -1)) : -1;
      ++version_;
    } else if (w == "f") {
      // Inside the font table \f names the entry being defined, elsewhere it selects a font. The
      // entry before it is finished first, for tables that do not give each font a group.
      if (g.destination == Destination::kFontTable) {
        FinishFont();
        font_index_ = has_value ? static_cast<int>(std::max<long>(value, 0)) : 0;
      } else {
        g.font = has_value ? static_cast<int>(std::max<long>(value, -1)) : -1;
        ++version_;
      }
    } else if (w == "plain") {
      // The link flag stays, so a field result that starts with \plain is still a link.
      g.font = -1;
      g.half_points = 0;
      g.colour = -1;
      g.effects = 0;
      ++version_;
    } else if (w == "u") {
      if (has_value) {
        Char(UnicodeTo1252(value < 0 ? value + 65536 : value));
        skip_chars_ = g.unicode_skip;
      }
    } else if (w == "uc") {
      g.unicode_skip = has_value ? static_cast<int>(std::clamp<long>(value, 0, 16)) : 1;
    } else if (w == "bin") {
      // Binary data shows nothing; it is passed over, never beyond the end.
      const std::size_t count = has_value && value > 0 ? static_cast<std::size_t>(value) : 0;
      // The bytes may contain braces or backslashes and must not reach the loop in Run.
      pos_ += std::min(count, data_.size() - pos_);
    } else if (w == "fonttbl") {
      g.destination = Destination::kFontTable;
    } else if (w == "colortbl") {
      g.destination = Destination::kColourTable;
      red_ = green_ = blue_ = 0;
      colour_set_ = false;
    } else if (w == "red" || w == "green" || w == "blue") {
      const auto part = static_cast<unsigned>(std::clamp<long>(value, 0, 255));
      (w == "red" ? red_ : w == "green" ? green_ : blue_) = part;
      colour_set_ = true;
    } else if (w == "deff") {
      default_font_ = has_value ? static_cast<int>(std::max<long>(value, 0)) : 0;
      ++version_;
    } else if (w == "fldinst") {
      // The field's instruction is not shown; the text comes from \fldrslt.
      g.destination = Destination::kSkip;
    } else if (w == "fldrslt") {
      // A result inside a skipped group stays hidden. Elsewhere it is marked as a link without
      // regard to the instruction.
      if (g.destination != Destination::kSkip) {
        g.destination = Destination::kFieldResult;
        g.link = true;
        ++version_;
      }
    } else if (w == "rtf" || w == "ansi" || w == "ansicpg" || w == "pard" || w == "field" || w == "fcharset" ||
               w == "fnil" || w == "froman" || w == "fswiss" || w == "fmodern" || w == "fscript" || w == "fdecor" ||
               w == "ftech" || w == "fbidi") {
      // Known words without an effect of their own here.
    } else if (first) {
      // A group that starts with a word this reader does not know is a destination it skips.
      g.destination = Destination::kSkip;
    }
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  CharFormat base_;
  RichText* out_;
  std::vector<GroupState> stack_;

  std::map<int, std::string> fonts_;
  int default_font_ = 0;
  int font_index_ = -1;
  std::string font_name_;
  std::vector<long> colours_;  // -1 for an automatic entry
  unsigned red_ = 0, green_ = 0, blue_ = 0;
  bool colour_set_ = false;
  int skip_chars_ = 0;

  // format_version_ and run_version_ record the version_ that current_ and the last run were
  // checked against. Starting at 0 against 1 makes the first use compute both.
  unsigned long version_ = 1, format_version_ = 0, run_version_ = 0;
  CharFormat current_;
  int current_font_ = -2;  // the font whose face current_face_ holds
  std::string current_face_;
};

}  // namespace

bool LooksLikeRtf(std::string_view data) { return data.substr(0, 5) == "{\\rtf"; }

// The output is emptied before the check, so input that is not RTF leaves it empty.
bool ReadRtf(std::string_view data, const CharFormat& base, RichText* out) {
  out->text.clear();
  out->runs.clear();
  Reader reader(data, base, out);
  return reader.Run();
}

// Codes below 0x80 and from 0xA0 to 0xFF equal their byte. Codes 0x80-0x9F are not in the table
// and give '?', as do negative ones.
char UnicodeTo1252(long code) {
  if ((code >= 0 && code < 0x80) || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  // The characters that Windows-1252 keeps in 0x80-0x9F.
  static constexpr struct { long code; unsigned char byte; } kHigh[] = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
  for (const auto& entry : kHigh) {
    if (entry.code == code) return static_cast<char>(entry.byte);
  }
  return '?';
}

}  // namespace platform::controls
