// The markup parser, the entity table and the line splitter of Write and WriteLn.
#include "graphics/markup_text.h"

#include <algorithm>
#include <cstdlib>

#include "engine/foundation/case_fold.h"

namespace {

// The blanks skipped before a word. A newline is among them, yet it does not end an unquoted word
// in ReadMarkupWord.
bool IsWordSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Answers the text's size when no '<' follows, so callers can use the result directly as the end
// of a run.
std::size_t NextOpen(std::string_view text, std::size_t from) {
  const std::size_t p = text.find('<', from);
  return p == std::string_view::npos ? text.size() : p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A number of at most two hexadecimal digits after optional blanks; false when there is none.
bool ReadHexPair(std::string_view v, std::size_t* pos, int* out) {
  while (*pos < v.size() && IsSpaceChar(static_cast<unsigned char>(v[*pos]))) ++*pos;
  int value = 0, digits = 0;
  // Stopping after two digits lets three calls take "FF8000" apart into 255, 128 and 0. A single
  // digit counts as it stands: "F" gives 15, not 255.
  while (digits < 2 && *pos < v.size() && HexDigit(v[*pos]) >= 0) {
    value = value * 16 + HexDigit(v[*pos]);
    ++*pos, ++digits;
  }
  *out = value;
  return digits > 0;
}

// A decimal number as the C library reads one: blanks, a sign, digits; clamped to 32 bits.
std::int64_t ReadDecimal(std::string_view v) {
  std::size_t i = 0;
  while (i < v.size() && IsSpaceChar(static_cast<unsigned char>(v[i]))) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  std::int64_t value = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
    // Clamping at each digit keeps the product far inside 64 bits however long the number is.
    // Reading stops at the first other character, so "12px" gives 12 and text without digits gives
    // 0.
    value = std::min<std::int64_t>(value * 10 + (v[i] - '0'), INT32_MAX);
    ++i;
  }
  return negative ? -value : value;
}

struct NamedTag {
  const char* name;
  std::uint32_t type;
};
// Names are in upper case because ReadMarkupWord upper-cases what it reads, and they are compared
// whole. The opening FONT is absent: NextMarkupToken handles it separately for its attributes.
constexpr NamedTag kTags[] = {
    {"/FONT", kTokenClose + kTokenFont},    {"I", kTokenItalic},
    {"EM", kTokenItalic},                   {"/I", kTokenClose + kTokenItalic},
    {"/EM", kTokenClose + kTokenItalic},    {"STRIKE", kTokenStrike},
    {"/STRIKE", kTokenClose + kTokenStrike}, {"U", kTokenUnderline},
    {"/U", kTokenClose + kTokenUnderline},  {"B", kTokenBold},
    {"STRONG", kTokenBold},                 {"/B", kTokenClose + kTokenBold},
    {"/STRONG", kTokenClose + kTokenBold},  {"TT", kTokenFixed},
    {"/TT", kTokenClose + kTokenFixed},     {"SMALL", kTokenSmall},
    {"/SMALL", kTokenClose + kTokenSmall},  {"BIG", kTokenBig},
    {"/BIG", kTokenClose + kTokenBig},      {"SUP", kTokenSup},
    {"/SUP", kTokenClose + kTokenSup},      {"SUB", kTokenSub},
    {"/SUB", kTokenClose + kTokenSub},
};

// Makes plain text of a '<' that opens no valid tag. The search starts one character later, so the
// run includes that '<' and pos always advances; from "< b <I>" it takes "< b " and leaves "<I>"
// for the next call.
void TextFrom(std::string_view text, std::size_t start, std::size_t* pos, MarkupToken* token) {
  const std::size_t end = NextOpen(text, start + 1);
  token->type = kTokenText;
  token->text.assign(text.substr(start, end - start));
  *pos = end;
}

// Builds the rows in the order in which DecodeMarkupEntities applies them: by code as listed in
// codes, and for each code the numeric form before the names. Reordering them changes how nested
// entities decode.
std::vector<MarkupEntity> BuildEntityTable() {
  static const char* const kLatin1Names[96] = {
      "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
      "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
      "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
      "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
      "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
      "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
      "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
      "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
      "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
      "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  // The strings live as long as the table: one block of characters and one of entity texts.
  static std::vector<std::string> characters(256);
  static std::vector<std::string> storage;
  // The table keeps c_str() pointers into these strings, and a reallocation could move short
  // strings and leave the pointers dangling. The 194 codes and 103 names make 297 rows, which fit;
  // raise the figure before adding more than three.
  storage.reserve(300);
  std::vector<int> codes = {9, 10, 13, 32, 34, 33};
  for (int c = 35; c <= 126; ++c) codes.push_back(c);
  for (int c = 160; c <= 255; ++c) codes.push_back(c);
  std::vector<std::pair<int, std::string>> rows;
  for (int c : codes) {
    // Code 160 gets an empty string, so its entities vanish from the text instead of becoming a
    // character.
    characters[static_cast<std::size_t>(c)] = c == 160 ? std::string() : std::string(1, static_cast<char>(c));
    // Codes below 10 are padded to two digits: code 9 is matched as "&#09;", not as "&#9;".
    rows.emplace_back(c, (c < 100 ? std::string("&#") + (c < 10 ? "0" : "") : std::string("&#")) +
                             std::to_string(c) + ";");
    auto named = [&](const char* name) { rows.emplace_back(c, std::string("&") + name + ";"); };
    if (c == 34) named("quot");
    if (c == 38) named("amp");
    if (c == 60) named("lt");
    if (c == 62) named("gt");
    if (c >= 160) {
      named(kLatin1Names[c - 160]);
      if (c == 166) named("brkbar");
      if (c == 168) named("die");
      if (c == 175) named("hibar");
    }
  }
  std::vector<MarkupEntity> table;
  for (auto& [code, entity] : rows) {
    storage.push_back(std::move(entity));
    table.push_back({characters[static_cast<std::size_t>(code)].c_str(), storage.back().c_str()});
  }
  return table;
}

}  // namespace

std::string ReadMarkupWord(std::string_view text, std::size_t* pos) {
  std::size_t i = *pos;
  while (i < text.size() && IsWordSpace(text[i])) ++i;
  std::string word;
  // A quoted word may hold blanks, '=' and '>'. Without a closing quote it runs to the end of the
  // text; otherwise pos lands just after the quote.
  if (i < text.size() && text[i] == '"') {
    const std::size_t close = text.find('"', i + 1);
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    word.assign(text.substr(i + 1, end - i - 1));
    i = close == std::string_view::npos ? end : close + 1;
  } else {
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '=' && text[i] != '>') ++i;
    word.assign(text.substr(start, i - start));
  }
  // Quoted words are upper-cased as well, so FACE="Arial" comes out as ARIAL.
  for (char& c : word) c = static_cast<char>(ToUpperChar(static_cast<unsigned char>(c)));
  *pos = i;
  return word;
}

// A '<' starts either a tag, which yields a code, or literal text when the tag is not properly
// closed. The token is reset first, so one object can serve for a whole text.
void NextMarkupToken(std::string_view text, std::size_t* pos, std::int32_t currentHeight, MarkupToken* token) {
  token->type = kTokenNothing;
  token->text.clear();
  token->face.clear();
  token->size = 0;
  token->colour = 0;
  std::size_t i = *pos;
  // At the end of the text pos stays put and the type is kTokenNothing. An unknown tag gives the
  // same type, so a caller's loop has to test pos to know when to stop.
  if (i >= text.size()) return;
  if (text[i] != '<') {
    const std::size_t end = NextOpen(text, i);
    token->type = kTokenText;
    token->text.assign(text.substr(i, end - i));
    *pos = end;
    return;
  }
  // The position of the '<' is kept so that a malformed tag can be handed back whole as text.
  const std::size_t open = i++;
  const std::string name = ReadMarkupWord(text, &i);
  if (name == "FONT") {
    std::uint32_t type = kTokenFont;
    while (i < text.size() && text[i] != '>') {
      const std::size_t before = i;
      const std::string attribute = ReadMarkupWord(text, &i);
      // The value of an unknown attribute is still read, which steps over it without effect.
      const bool known = attribute == "FACE" || attribute == "COLOR" || attribute == "SIZE";
      if (i < text.size() && text[i] == '=') {
        ++i;
        const std::string value = ReadMarkupWord(text, &i);
        if (known) {
          // An empty value ends the attribute loop. With SIZE=> the reader already stands on '>'
          // and the tag counts, while FACE="" followed by more attributes turns the whole tag into
          // text.
          if (value.empty()) break;
          if (attribute == "FACE") {
            token->face = value.substr(0, 31);
            if (!token->face.empty()) type |= kTokenHasFace;
          } else if (attribute == "COLOR") {
            std::size_t v = value[0] == '#' ? 1 : 0;
            int r = 0, g = 0, b = 0;
            // All three pairs are needed: "#FF80" has no blue part and sets no colour. COLORREF
            // keeps red in the low byte, so "#FF8000" becomes 0x0080FF.
            if (ReadHexPair(value, &v, &r) && ReadHexPair(value, &v, &g) && ReadHexPair(value, &v, &b)) {
              token->colour = static_cast<win::COLORREF>(r | (g << 8) | (b << 16));
              type |= kTokenHasColour;
            }
          } else {
            std::int64_t size;
            if (value[0] == '+' || value[0] == '-') {
              // A LOGFONT height is usually negative, so the relative size counts from its
              // magnitude: at height -16, SIZE=+2 gives 18, stored as -18. Widening before abs
              // keeps INT32_MIN from overflowing.
              const std::int64_t base = std::abs(std::int64_t{currentHeight});
              const std::int64_t step = ReadDecimal(std::string_view(value).substr(1));
              size = std::max<std::int64_t>(0, value[0] == '+' ? base + step : base - step);
            } else {
              size = ReadDecimal(value);
            }
            size = std::clamp<std::int64_t>(size, -INT32_MAX, INT32_MAX);
            // Zero sets no flag, so SIZE=-20 at height -16, floored to 0, leaves the token without
            // a size.
            if (size != 0) {
              token->size = static_cast<std::int32_t>(-size);
              type |= kTokenHasSize;
            }
          }
        }
      }
      if (i == before) break;  // no progress: malformed
    }
    if (i < text.size() && text[i] == '>') {
      *pos = i + 1;
      token->type = type;
      return;
    }
    // The tag was never closed: the attributes gathered so far are dropped, so that the text token
    // carries none of them.
    token->face.clear();
    token->size = 0;
    token->colour = 0;
    TextFrom(text, open, pos, token);
    return;
  }
  // The '>' must follow the name directly. "<B>" is a tag, but "<B >" falls through and is put out
  // as text.
  if (i < text.size() && text[i] == '>') {
    *pos = i + 1;
    for (const NamedTag& tag : kTags) {
      if (name == tag.name) {
        token->type = tag.type;
        return;
      }
    }
    // A closed tag with an unknown name is swallowed: pos is already past it and nothing is shown.
    token->type = kTokenNothing;
    return;
  }
  TextFrom(text, open, pos, token);
}

// Built once, on first use. BuildEntityTable must not run a second time, since it would append to
// the same static storage and could move the strings that the first table points into.
const std::vector<MarkupEntity>& MarkupEntityTable() {
  static const std::vector<MarkupEntity> table = BuildEntityTable();
  return table;
}

std::string DecodeMarkupEntities(std::string_view text) {
  std::string current(text);
  if (current.find('&') == std::string::npos) return current;
  std::string next;
  // Later rows see what earlier rows produced, but not the reverse. "&amp;lt;" becomes "&lt;" and
  // then "<", because code 60 follows 38; "&amp;quot;" stops at "&quot;", because 34 has already
  // been done.
  for (const MarkupEntity& row : MarkupEntityTable()) {
    const std::string_view entity(row.entity);
    if (current.find(entity) == std::string::npos) continue;
    // Every occurrence is replaced, also one that a replacement completes: the output is built
    // left to right and its end is compared with the entity after every character.
    next.clear();
    next.reserve(current.size());
    for (char c : current) {
      next.push_back(c);
      if (c == ';' && next.size() >= entity.size() &&
          std::string_view(next).substr(next.size() - entity.size()) == entity) {
        next.resize(next.size() - entity.size());
        next.append(row.character);
        // A produced ';' may itself end another occurrence.
        while (!next.empty() && next.back() == ';' && next.size() >= entity.size() &&
               std::string_view(next).substr(next.size() - entity.size()) == entity) {
          // "&#59&#59;" shows the case: its tail becomes ';', which completes the first "&#59;"
          // and is replaced again. The loop ends because each replacement shortens the output.
          next.resize(next.size() - entity.size());
          next.append(row.character);
        }
      }
    }
    current.swap(next);
  }
  return current;
}

// Grows a line character by character and breaks it as soon as startX plus its width passes
// surfaceWidth. With character advances of 10 and a width of 40, "ab cd" from 0 overflows at 'd'
// and gives "ab " and "cd".
std::vector<std::string> SplitMarkupLines(std::string_view text, bool wrapping, std::int32_t startX,
                                          std::int32_t surfaceWidth,
                                          const std::function<std::int64_t(std::string_view)>& measure,
                                          const std::function<std::int32_t(unsigned char)>& plainAdvance) {
  std::vector<std::string> lines;
  if (!wrapping) {
    lines.emplace_back(text);
    return lines;
  }
  std::string line;
  std::int64_t x0 = startX;
  bool plain = true;          // the line holds no "<" and no "&"
  std::int64_t plainWidth = 0;  // its width while plain
  auto emit = [&](std::string piece) {
    // A piece is empty when the first character of a line does not fit by itself. It is put out as
    // surfaceWidth blanks, that is, one blank per unit of width.
    if (piece.empty()) piece.assign(static_cast<std::size_t>(std::max(0, surfaceWidth)), ' ');
    lines.push_back(std::move(piece));
  };
  auto remeasure = [&] {
    // The rest carried to the new line may again be free of markup, in which case cheap counting
    // resumes with its width summed afresh.
    plain = line.find_first_of("<&") == std::string::npos;
    plainWidth = 0;
    if (plain)
      for (char c : line) plainWidth += plainAdvance(static_cast<unsigned char>(c));
  };
  for (char c : text) {
    line.push_back(c);
    std::int64_t width;
    if (plain && c != '<' && c != '&') {
      plainWidth += plainAdvance(static_cast<unsigned char>(c));
      width = plainWidth;
    } else {
      // From the first '<' or '&' until the next break, the whole line is measured again for each
      // character, since a later character can complete a tag or entity and change the width.
      plain = false;
      width = measure(line);
    }
    if (x0 + width <= surfaceWidth) continue;
    const std::size_t blank = line.find_last_of(" \t");
    std::string rest;
    if (blank != std::string::npos) {
      rest = line.substr(blank + 1);
      // The blank stays at the end of the finished line, so no character of the text is lost.
      line.resize(blank + 1);
    } else {
      // Without a blank only the character that overflowed moves on: "abcde" in the same 40 units
      // gives "abcd" and "e".
      rest.assign(1, line.back());
      line.pop_back();
    }
    emit(std::move(line));
    line = std::move(rest);
    // Only the first line begins at startX; the following ones have the full width.
    x0 = 0;
    remeasure();
  }
  // Empty text gives no line here, whereas with wrapping off it gives one empty line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}
