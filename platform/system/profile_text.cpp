/*
 * Reads and edits INI text held in memory by one scan followed by a splice. ReadLine classifies a
 * line and gives offsets and views into the caller's text, and Locate walks the lines and notes
 * where the wanted section and key lie. The public functions then copy out a value or build a new
 * string around those offsets. No state is kept between calls and the input is never changed, but
 * the views are valid only while the caller's text lives.
 */
#include "platform/system/profile_text.h"

#include "platform/system/char_case.h"

namespace platform::profile {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

enum class Kind { kOther, kSection, kKey };

// One line of the text: its bytes from begin to text_end, then its line end up to end.
struct Line {
  std::size_t begin = 0;
  std::size_t text_end = 0;
  std::size_t end = 0;
  Kind kind = Kind::kOther;
  // Both views stay empty for a kOther line, and value is also empty for a section header.
  std::string_view name;
  std::string_view value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  // Needs two characters, so a lone quote stays as it is. Only one pair is removed: ""a"" becomes
  // "a".
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The line that starts at 'begin' (below the text's size).
Line ReadLine(std::string_view text, std::size_t begin) {
  Line line;
  line.begin = begin;
  std::size_t stop = begin;
  while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
  line.text_end = stop;
  line.end = stop;
  // CR LF counts as one line end of two bytes. For "A\r\nB" the first line has text_end 1 and end
  // 3. A last line without a line end has end equal to text_end, which Locate uses to tell the two
  // apart.
  if (stop < text.size()) line.end += (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1;
  const std::string_view trimmed = Trim(text.substr(begin, stop - begin));
  if (!trimmed.empty() && trimmed.front() == '[') {
    std::string_view name = trimmed.substr(1);
    // Text after the ']' is ignored, and without a ']' the rest of the line is the name.
    if (const std::size_t close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
    line.kind = Kind::kSection;
    line.name = Trim(name);
  } else if (!trimmed.empty() && trimmed.front() != ';') {
    if (const std::size_t equals = trimmed.find('='); equals != std::string_view::npos) {
      const std::string_view key = Trim(trimmed.substr(0, equals));
      // A line such as "=x" has no key and stays kOther, so edits leave it alone.
      if (!key.empty()) {
        line.kind = Kind::kKey;
        line.name = key;
        // Blanks are trimmed before the quotes come off, so blanks inside the quotes survive.
        line.value = Unquote(Trim(trimmed.substr(equals + 1)));
      }
    }
  }
  return line;
}

// Where a section and one of its keys lie.
struct Place {
  bool section_found = false;
  Line header;
  std::size_t section_end = 0;  // offset after the section's last line
  bool key_found = false;
  Line key;
  // Where a new key is inserted. It lies before any comments or blank lines that close the
  // section.
  std::size_t after_last_key = 0;  // offset after the section's last key line (or its header)
  std::size_t text_end = 0;
  bool last_line_blank = true;   // the text is empty or ends in a blank line
  bool last_line_ended = true;   // the text is empty or its last line has a line end
};

// One pass over the text; key may be empty to look for the section alone.
Place Locate(std::string_view text, std::string_view section, std::string_view key) {
  Place place;
  bool inside = false;
  // Every line read is at least one byte long, counting its line end, so the scan moves forward
  // and stops.
  for (std::size_t at = 0; at < text.size();) {
    const Line line = ReadLine(text, at);
    at = line.end;
    place.last_line_blank = Trim(text.substr(line.begin, line.text_end - line.begin)).empty();
    place.last_line_ended = line.end > line.text_end;
    if (line.kind == Kind::kSection) {
      // Any header closes the open section, even one with the same name. As section_found is then
      // set, a later section of that name is never entered.
      if (inside) {
        inside = false;
        place.section_end = line.begin;
      } else if (!place.section_found && EqualNoCase1252(line.name, section)) {
        place.section_found = true;
        place.header = line;
        place.after_last_key = line.end;
        inside = true;
      }
      continue;
    }
    if (!inside || line.kind != Kind::kKey) continue;
    // Moves on for every key line, also after the wanted key was found, while the test below keeps
    // the first match among duplicates.
    place.after_last_key = line.end;
    if (!place.key_found && !key.empty() && EqualNoCase1252(line.name, key)) {
      place.key_found = true;
      place.key = line;
    }
  }
  // No header followed, so the section runs to the end of the text.
  if (inside) place.section_end = text.size();
  place.text_end = text.size();
  return place;
}

// Replaces the bytes from 'from' up to 'to'. Equal offsets make it an insertion, and an empty
// insert makes it a deletion.
std::string Splice(std::string_view text, std::size_t from, std::size_t to, std::string_view insert) {
  std::string out;
  out.reserve(text.size() - (to - from) + insert.size() + 2);
  out.append(text.substr(0, from));
  // A line that gains a follower without having a line end gets one.
  if (from > 0 && from == text.size() && text[from - 1] != '\n' && text[from - 1] != '\r' && !insert.empty()) {
    out.append(kLineEnd);
  }
  out.append(insert);
  out.append(text.substr(to));
  return out;
}

}  // namespace

std::optional<std::string> GetValue(std::string_view text, std::string_view section, std::string_view key) {
  if (key.empty()) return std::nullopt;
  const Place place = Locate(text, section, key);
  if (!place.key_found) return std::nullopt;
  return std::string(place.key.value);
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  const Place place = Locate(text, section, key);
  if (place.key_found) {
    // The line is rebuilt from the name alone, so "  Name = old" becomes "Name=new": indentation,
    // blanks and old quotes go, and the value is written without adding quotes.
    std::string line(place.key.name);
    line += '=';
    line += value;
    line += kLineEnd;
    return Splice(text, place.key.begin, place.key.end, line);
  }
  std::string insert;
  if (!place.section_found) {
    // With the text "a=1", section "s", key "k" and value "v", the result is "a=1", an empty line,
    // "[s]" and "k=v". The first line end finishes "a=1" and the second makes the empty line.
    if (!text.empty() && !place.last_line_blank) {
      if (!place.last_line_ended) insert += kLineEnd;
      insert += kLineEnd;
    }
    insert += '[';
    insert += section;
    insert += ']';
    insert += kLineEnd;
  }
  insert += key;
  insert += '=';
  insert += value;
  insert += kLineEnd;
  if (!place.section_found) {
    std::string out(text);
    // A last line of blanks alone with no line end must be ended first, or the header would land
    // on that same line.
    if (!text.empty() && place.last_line_blank && !place.last_line_ended) out += kLineEnd;
    out += insert;
    return out;
  }
  // If the header or last key ends the text without a line end, Splice supplies one before the new
  // line.
  return Splice(text, place.after_last_key, place.after_last_key, insert);
}

std::optional<std::string> DeleteKey(std::string_view text, std::string_view section, std::string_view key) {
  if (key.empty()) return std::nullopt;
  const Place place = Locate(text, section, key);
  if (!place.key_found) return std::nullopt;
  // Only the first line with this key goes. A duplicate further down the section then becomes the
  // one that is read.
  return Splice(text, place.key.begin, place.key.end, {});
}

std::optional<std::string> DeleteSection(std::string_view text, std::string_view section) {
  // The empty key makes Locate look for the section alone. Comments and blank lines before the
  // next header are removed with the section.
  const Place place = Locate(text, section, {});
  if (!place.section_found) return std::nullopt;
  return Splice(text, place.header.begin, place.section_end, {});
}

}  // namespace platform::profile
