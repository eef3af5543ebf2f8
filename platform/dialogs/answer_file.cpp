/*
 * Turns the text of an answer file into DialogAnswer records and stops at the first line it cannot
 * read. ParseDialogAnswers cuts the text into rows, SplitLine cuts a row into words that remember
 * whether they were quoted, and ParseLine picks the kind from the first word and hands the words
 * to the parser for that kind. Problems travel back as strings, where an empty string means
 * success. An answer is filled in place and joins the list only once its whole line has been
 * accepted, so the parsers may leave it half filled when they fail.
 */
#include "platform/dialogs/answer_file.h"

#include <cstddef>
#include <optional>

namespace platform::dialogs {
namespace {

// The largest point size the font dialog offers, and the largest page number and copy count
// of the print dialog (16-bit fields).
constexpr int kLargestFontSize = 1638;
// Both fields of a page range and the copy count share this upper limit; Decimal sets the lower
// one at 1.
constexpr int kLargestPrintNumber = 0xFFFF;
// A face name of the font dialog holds at most this many bytes.
constexpr std::size_t kLongestFace = 31;

// One word of a line, without its quotes. The flag keeps a quoted "bold" or "cancel" from being
// taken for a keyword.
struct Word {
  std::string text;
  bool quoted = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Folds only A to Z, whatever the locale; bytes above 127 come back unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Splits a line into words; answers an error text, or an empty one.
std::string SplitLine(std::string_view line, std::vector<Word>* words) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    // Seen only between words, because the branches below consume a '#' inside quotes and stop in
    // front of one that ends a bare word.
    if (c == '#') break;
    Word word;
    if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return "a text has no closing quote";
      word.text = std::string(line.substr(i + 1, close - i - 1));
      word.quoted = true;
      if (word.text.find('\0') != std::string::npos) return "a text holds a NUL byte";
      i = close + 1;
      // Two texts need a blank between them: "a""b" is refused, while "a"#note is a text and a
      // comment.
      if (i < line.size() && !IsBlank(line[i]) && line[i] != '#') return "a text must be followed by a blank";
    } else {
      // A '#' ends a bare word even without a blank, so tofile#x reads as tofile followed by a
      // comment.
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
        // Refuses forms such as color="0x10"; a setting's value has to be written bare.
        if (line[i] == '"') return "a quote inside a word";
        if (line[i] == '\0') return "a NUL byte inside a word";
        word.text += line[i++];
      }
    }
    words->push_back(std::move(word));
  }
  return {};
}

// A decimal number from 1 to `largest`.
std::optional<int> Decimal(std::string_view text, int largest) {
  // Ten digits reach at most 9,999,999,999, which fits a long long, so the sum below cannot
  // overflow before the range check. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > largest) return std::nullopt;
  return static_cast<int>(value);
}

// 0x followed by one to six hexadecimal digits.
std::optional<std::uint32_t> Colour(std::string_view text) {
  // The length includes the 0x, so at most six digits (24 bits) get through. For example 0x12F
  // gives 1*256 + 2*16 + 15 = 303.
  if (text.size() < 3 || text.size() > 8 || text[0] != '0' || Lower(text[1]) != 'x') return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text.substr(2)) {
    const char l = Lower(c);
    int digit;
    if (l >= '0' && l <= '9') {
      digit = l - '0';
    } else if (l >= 'a' && l <= 'f') {
      digit = l - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// The value after `name=` in a word, when the word starts so.
std::optional<std::string_view> Setting(const Word& word, std::string_view name) {
  // The length test comes first so that the index stays inside the text. In copies=3 the byte at
  // index 6 must be '='. A bare from= matches with an empty value, which Decimal and Colour then
  // refuse.
  if (word.quoted || word.text.size() <= name.size() || word.text[name.size()] != '=') return std::nullopt;
  if (!SameWord(std::string_view(word.text).substr(0, name.size()), name)) return std::nullopt;
  // The view points into the word's own text and is valid only as long as that word is.
  return std::string_view(word.text).substr(name.size() + 1);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Names are tried before numbers, so YES and 6 both store 6. A number outside 1 to 65535 is
// reported as an unknown button, just like a misspelt name.
std::string ParseBox(const std::vector<Word>& words, DialogAnswer* answer) {
  if (words.size() != 2 || words[1].quoted) return "box needs one button: an id or a name";
  static constexpr struct {
    const char* name;
    int id;
  } kButtons[] = {{"ok", 1}, {"cancel", 2}, {"abort", 3}, {"retry", 4}, {"ignore", 5}, {"yes", 6}, {"no", 7}};
  for (const auto& button : kButtons) {
    if (SameWord(words[1].text, button.name)) {
      answer->button = button.id;
      return {};
    }
  }
  const std::optional<int> id = Decimal(words[1].text, 0xFFFF);
  if (!id) return "unknown button " + Quoted(words[1].text);
  answer->button = *id;
  return {};
}

// Stores the number as written, red in the high byte; ChooseColorA swaps it into COLORREF order
// when it applies the answer.
std::string ParseColor(const std::vector<Word>& words, DialogAnswer* answer) {
  if (words.size() != 2 || words[1].quoted) return "color needs one colour 0xRRGGBB";
  const std::optional<std::uint32_t> colour = Colour(words[1].text);
  if (!colour) return "bad colour " + Quoted(words[1].text) + " (0xRRGGBB)";
  answer->color = *colour;
  answer->hasColor = true;
  return {};
}

// Face and size have fixed places; the words after them may come in any order, each at most once.
std::string ParseFont(const std::vector<Word>& words, DialogAnswer* answer) {
  if (words.size() < 3 || !words[1].quoted || words[2].quoted) return "font needs a quoted face and a size";
  if (words[1].text.empty() || words[1].text.size() > kLongestFace) return "a face name holds 1 to 31 bytes";
  answer->face = words[1].text;
  const std::optional<int> size = Decimal(words[2].text, kLargestFontSize);
  if (!size) return "bad font size " + Quoted(words[2].text);
  answer->size = *size;
  for (std::size_t i = 3; i < words.size(); ++i) {
    const Word& word = words[i];
    // Points at the answer's own field, which also serves as the mark that the word was already
    // seen. It stays null for a quoted word, which Setting refuses too, so such a word ends as an
    // unknown setting.
    bool* flag = nullptr;
    if (!word.quoted) {
      if (SameWord(word.text, "bold")) flag = &answer->bold;
      if (SameWord(word.text, "italic")) flag = &answer->italic;
      if (SameWord(word.text, "underline")) flag = &answer->underline;
      if (SameWord(word.text, "strikeout")) flag = &answer->strikeout;
    }
    if (flag != nullptr) {
      if (*flag) return "font names " + word.text + " twice";
      *flag = true;
      continue;
    }
    if (const std::optional<std::string_view> value = Setting(word, "color")) {
      if (answer->hasColor) return "font names color twice";
      const std::optional<std::uint32_t> colour = Colour(*value);
      if (!colour) return "bad colour " + Quoted(std::string(*value)) + " (0xRRGGBB)";
      answer->color = *colour;
      answer->hasColor = true;
      continue;
    }
    return "unknown font setting " + Quoted(word.text);
  }
  return {};
}

// Collects the quoted words after the first in file order, which is how a folder comes to stand
// before the names picked in it. Without `several`, exactly one is allowed.
std::string ParsePaths(const std::vector<Word>& words, DialogAnswer* answer, bool several) {
  const std::string name = words[0].text;
  if (words.size() < 2 || (!several && words.size() != 2)) return name + (several ? " needs a path" : " needs one path");
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!words[i].quoted) return name + " takes quoted texts, not " + Quoted(words[i].text);
    if (words[i].text.empty()) return name + " takes no empty text";
    answer->texts.push_back(words[i].text);
  }
  return {};
}

// Settings may come in any order, and a bare print is valid and keeps the defaults.
std::string ParsePrint(const std::vector<Word>& words, DialogAnswer* answer) {
  // Repeats are tracked here because the fields hold defaults, so copies=1 could not be told from
  // no copies at all.
  bool from = false, to = false, copies = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const Word& word = words[i];
    if (!word.quoted && SameWord(word.text, "tofile")) {
      if (answer->toFile) return "print names tofile twice";
      answer->toFile = true;
      continue;
    }
    struct {
      const char* name;
      bool* seen;
      int* value;
    } const settings[] = {{"from", &from, &answer->from}, {"to", &to, &answer->to}, {"copies", &copies, &answer->copies}};
    bool known = false;
    for (const auto& setting : settings) {
      const std::optional<std::string_view> value = Setting(word, setting.name);
      // A word can match only one row, since the name must be followed directly by '='.
      if (!value) continue;
      if (*setting.seen) return std::string("print names ") + setting.name + " twice";
      const std::optional<int> number = Decimal(*value, kLargestPrintNumber);
      if (!number) return std::string("bad ") + setting.name + " number " + Quoted(std::string(*value));
      *setting.seen = true;
      *setting.value = *number;
      known = true;
    }
    if (!known) return "unknown print setting " + Quoted(word.text);
  }
  // True when just one of the two was given; a range of one page is written from=3 to=3.
  if (from != to) return "print needs from= and to= together";
  if (from && answer->from > answer->to) return "print from= is past to=";
  answer->hasRange = from;
  return {};
}

// Needs at least one word; the caller skips rows without any.
std::string ParseLine(const std::vector<Word>& words, DialogAnswer* answer) {
  const Word& first = words[0];
  // A kind missing from this table would have its word refused as unknown, even with a case in the
  // switch below.
  static constexpr AnswerKind kKinds[] = {AnswerKind::kBox,   AnswerKind::kColor,      AnswerKind::kFont,
                                          AnswerKind::kOpen,  AnswerKind::kSave,       AnswerKind::kPrint,
                                          AnswerKind::kPrintSetup, AnswerKind::kFolder, AnswerKind::kCancel};
  bool known = false;
  for (AnswerKind kind : kKinds) {
    if (!first.quoted && SameWord(first.text, AnswerKindName(kind))) {
      answer->kind = kind;
      known = true;
    }
  }
  if (!known) return "unknown answer " + Quoted(first.text);
  switch (answer->kind) {
    case AnswerKind::kBox: return ParseBox(words, answer);
    case AnswerKind::kColor: return ParseColor(words, answer);
    case AnswerKind::kFont: return ParseFont(words, answer);
    case AnswerKind::kOpen:
    case AnswerKind::kSave: return ParsePaths(words, answer, true);
    case AnswerKind::kFolder: return ParsePaths(words, answer, false);
    case AnswerKind::kPrint: return ParsePrint(words, answer);
    case AnswerKind::kPrintSetup:
    case AnswerKind::kCancel:
      if (words.size() != 1) return std::string(AnswerKindName(answer->kind)) + " takes nothing after it";
      return {};
  }
  return {};
}

}  // namespace

// These words are both the keywords of the file format and what RunCommonDialog prints, so
// changing one changes both.
const char* AnswerKindName(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kBox: return "box";
    case AnswerKind::kColor: return "color";
    case AnswerKind::kFont: return "font";
    case AnswerKind::kOpen: return "open";
    case AnswerKind::kSave: return "save";
    case AnswerKind::kPrint: return "print";
    case AnswerKind::kPrintSetup: return "printsetup";
    case AnswerKind::kFolder: return "folder";
    case AnswerKind::kCancel: return "cancel";
  }
  return "cancel";
}

// Appends to `answers` without clearing it, and leaves `line` and `message` untouched on success.
bool ParseDialogAnswers(std::string_view text, std::vector<DialogAnswer>* answers, int* line, std::string* message) {
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(start, end - start);
    // For a last row without a newline this lands one past the end and stops the loop; a final
    // newline adds no extra row.
    start = end + 1;
    ++number;
    // Accepts CRLF files; only one carriage return at the end of the row is dropped.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    std::vector<Word> words;
    std::string problem = SplitLine(row, &words);
    DialogAnswer answer;
    answer.line = number;
    // Blank and comment rows give no answer but have been counted, so reported numbers match the
    // file.
    if (problem.empty() && words.empty()) continue;
    if (problem.empty()) problem = ParseLine(words, &answer);
    if (!problem.empty()) {
      *line = number;
      *message = std::move(problem);
      return false;
    }
    answers->push_back(std::move(answer));
  }
  return true;
}

}  // namespace platform::dialogs
