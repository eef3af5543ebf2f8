/*
 * Turns the text of an input file into timed events, and a desktop size into three numbers.
 * ParseInputScript cuts the text into lines, SplitLine cuts a line into words that remember
 * whether they were quoted, and ParseLine picks the event by the second word and checks its
 * arguments. Reading stops at the first bad line, with the reason passed up through why and given
 * its line number at the top. Nothing is kept between calls; both parsers share ReadInt, which
 * takes a whole word or fails.
 */
#include "platform/display/input_script.h"

#include <charconv>
#include <cstring>

namespace platform::display {
namespace {

struct NamedKey {
  const char* name;
  int code;
};

constexpr NamedKey kKeys[] = {
    {"BACK", 0x08},      {"TAB", 0x09},       {"RETURN", 0x0D},    {"SHIFT", 0x10},    {"CONTROL", 0x11},
    {"MENU", 0x12},      {"PAUSE", 0x13},     {"CAPITAL", 0x14},   {"ESCAPE", 0x1B},   {"SPACE", 0x20},
    {"PRIOR", 0x21},     {"NEXT", 0x22},      {"END", 0x23},       {"HOME", 0x24},     {"LEFT", 0x25},
    {"UP", 0x26},        {"RIGHT", 0x27},     {"DOWN", 0x28},      {"SNAPSHOT", 0x2C}, {"INSERT", 0x2D},
    {"DELETE", 0x2E},    {"LWIN", 0x5B},      {"RWIN", 0x5C},      {"APPS", 0x5D},     {"MULTIPLY", 0x6A},
    {"ADD", 0x6B},       {"SUBTRACT", 0x6D},  {"DECIMAL", 0x6E},   {"DIVIDE", 0x6F},   {"NUMLOCK", 0x90},
    {"SCROLL", 0x91},    {"LSHIFT", 0xA0},    {"RSHIFT", 0xA1},    {"LCONTROL", 0xA2}, {"RCONTROL", 0xA3},
    {"LMENU", 0xA4},     {"RMENU", 0xA5},     {"OEM_1", 0xBA},     {"OEM_PLUS", 0xBB}, {"OEM_COMMA", 0xBC},
    {"OEM_MINUS", 0xBD}, {"OEM_PERIOD", 0xBE}, {"OEM_2", 0xBF},    {"OEM_3", 0xC0},    {"OEM_4", 0xDB},
    {"OEM_5", 0xDC},     {"OEM_6", 0xDD},     {"OEM_7", 0xDE},
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// A carriage return counts as blank, so files with CRLF line ends read the same.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer, optionally signed, the whole word.
bool ReadInt(std::string_view word, long long* value, bool allow_sign) {
  // Eighteen characters at most: 999999999999999999 still fits a long long, so the conversion
  // can't overflow.
  if (word.empty() || word.size() > 18) return false;
  std::size_t at = 0;
  if (allow_sign && (word[0] == '-' || word[0] == '+')) at = 1;
  if (at == word.size()) return false;
  for (std::size_t i = at; i < word.size(); ++i) {
    if (!IsDigit(word[i])) return false;
  }
  // std::from_chars takes a minus sign but no plus, so a plus is stepped over: +12 is read from
  // the 1.
  const char* begin = word.data() + (word[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(begin, word.data() + word.size(), *value);
  return ec == std::errc() && end == word.data() + word.size();
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  c = Upper(c);
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Splits a line into words; a quoted word keeps its bytes (escapes resolved) and is marked.
struct Word {
  std::string text;
  bool quoted = false;
};

// Fills words up to the end of the line or a # outside quotes. On false, words may hold the part
// already read, so the caller must not use it.
bool SplitLine(std::string_view line, std::vector<Word>* words, std::string* why) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    Word word;
    if (line[i] == '"') {
      word.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
          closed = true;
          ++i;
          break;
        }
        if (c == '\\') {
          // A backslash at the very end leaves the loop with closed still false, and is reported
          // as a missing quote.
          if (i + 1 >= line.size()) break;
          char e = line[i + 1];
          if (e == '\\' || e == '"') {
            word.text += e;
            i += 2;
          } else if (e == 'x' && i + 3 < line.size() && HexDigit(line[i + 2]) >= 0 && HexDigit(line[i + 3]) >= 0) {
            // Both digits are checked above, so neither is -1: \x41 gives 4 * 16 + 1 = 65, one
            // byte.
            word.text += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
            i += 4;
          } else {
            *why = "bad escape in text (\\\\, \\\" and \\xHH are known)";
            return false;
          }
          continue;
        }
        word.text += c;
        ++i;
      }
      if (!closed) {
        *why = "the text has no closing quote";
        return false;
      }
      // Text such as "a"b is refused instead of being split in two; a # may follow directly.
      if (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
        *why = "a blank must follow the closing quote";
        return false;
      }
    } else {
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') word.text += line[i++];
    }
    // An empty pair of quotes still adds a word, so it counts as an argument.
    words->push_back(std::move(word));
  }
  return true;
}

bool ParseButton(std::string_view word, MouseButton* button) {
  if (SameNoCase(word, "left")) *button = MouseButton::kLeft;
  else if (SameNoCase(word, "right")) *button = MouseButton::kRight;
  else if (SameNoCase(word, "middle")) *button = MouseButton::kMiddle;
  else return false;
  return true;
}

bool ParseKey(std::string_view word, int* code) {
  long long number = 0;
  if (ReadInt(word, &number, false)) {
    if (number < 1 || number > 254) return false;
    *code = static_cast<int>(number);
    return true;
  }
  // Letter keys have the code of their capital letter, so a and A both give 65.
  if (word.size() == 1 && ((Upper(word[0]) >= 'A' && Upper(word[0]) <= 'Z'))) {
    *code = Upper(word[0]);
    return true;
  }
  *code = VirtualKeyByName(word);
  return *code != 0;
}

// Needs at least the time and the event name in words, as ParseInputScript makes sure; with fewer,
// words[1] would be out of range and args would wrap round. Sets only the fields its event uses,
// and may have changed some when it returns false.
bool ParseLine(const std::vector<Word>& words, InputEvent* event, std::string* why) {
  const std::string& verb = words[1].text;
  const std::size_t args = words.size() - 2;
  auto plain = [&](std::size_t i) { return !words[i].quoted; };
  if (words[1].quoted) {
    *why = "the event name is missing";
    return false;
  }
  if (SameNoCase(verb, "move")) {
    long long x = 0, y = 0;
    // The count is tested first so that words[2] and words[3] exist before they are read. Quoted
    // numbers are refused.
    if (args != 2 || !plain(2) || !plain(3) || !ReadInt(words[2].text, &x, true) || !ReadInt(words[3].text, &y, true) ||
        x < -32768 || x > 32767 || y < -32768 || y > 32767) {
      *why = "move takes the desktop point X Y";
      return false;
    }
    event->kind = InputEvent::Kind::kMove;
    event->x = static_cast<int>(x);
    event->y = static_cast<int>(y);
    return true;
  }
  if (SameNoCase(verb, "down") || SameNoCase(verb, "up")) {
    if (args != 1 || !plain(2) || !ParseButton(words[2].text, &event->button)) {
      *why = verb + " takes left, right or middle";
      return false;
    }
    event->kind = InputEvent::Kind::kButton;
    event->down = SameNoCase(verb, "down");
    return true;
  }
  if (SameNoCase(verb, "wheel")) {
    long long delta = 0;
    if (args != 1 || !plain(2) || !ReadInt(words[2].text, &delta, true) || delta < -32768 || delta > 32767) {
      *why = "wheel takes a signed delta from -32768 to 32767";
      return false;
    }
    event->kind = InputEvent::Kind::kWheel;
    event->delta = static_cast<int>(delta);
    return true;
  }
  if (SameNoCase(verb, "key")) {
    if (args != 2 || !plain(2) || !plain(3)) {
      *why = "key takes a key and down or up";
      return false;
    }
    if (!ParseKey(words[2].text, &event->key)) {
      *why = "unknown key " + words[2].text;
      return false;
    }
    if (SameNoCase(words[3].text, "down")) event->down = true;
    else if (SameNoCase(words[3].text, "up")) event->down = false;
    else {
      *why = "key takes down or up after the key";
      return false;
    }
    event->kind = InputEvent::Kind::kKey;
    return true;
  }
  if (SameNoCase(verb, "text")) {
    // Here the quotes are required, the reverse of the other events.
    if (args != 1 || !words[2].quoted) {
      *why = "text takes one quoted text";
      return false;
    }
    event->kind = InputEvent::Kind::kText;
    event->text = words[2].text;
    return true;
  }
  *why = "unknown event " + verb;
  return false;
}

}  // namespace

// The table is tried first, then the numbered keys. No key has code 0, which leaves it free to
// mean not found.
int VirtualKeyByName(std::string_view name) {
  for (const NamedKey& key : kKeys) {
    if (SameNoCase(name, key.name)) return key.code;
  }
  // NUMPAD0 .. NUMPAD9 and F1 .. F24.
  auto numbered = [&](std::string_view prefix, long long low, long long high, int code_of_low) {
    // The name must be longer than the prefix, so F alone is not a key.
    if (name.size() <= prefix.size() || !SameNoCase(name.substr(0, prefix.size()), prefix)) return 0;
    const std::string_view digits = name.substr(prefix.size());
    long long n = 0;
    // F01 is refused for its leading zero, while NUMPAD0 has a single digit and passes.
    if ((digits.size() > 1 && digits[0] == '0') || !ReadInt(digits, &n, false) || n < low || n > high) return 0;
    // F5 gives 0x70 + (5 - 1) = 0x74, and NUMPAD3 gives 0x60 + 3 = 0x63.
    return static_cast<int>(code_of_low + (n - low));
  };
  if (int code = numbered("NUMPAD", 0, 9, 0x60)) return code;
  if (int code = numbered("F", 1, 24, 0x70)) return code;
  return 0;
}

// Adds to events without clearing it first; an empty text is valid and adds nothing.
bool ParseInputScript(std::string_view text, std::vector<InputEvent>* events, std::string* error) {
  std::uint64_t last = 0;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    ++number;
    // With no newline left, end is text.size() and start moves past it, which also ends the loop.
    start = end + 1;
    std::vector<Word> words;
    std::string why;
    auto fail = [&](const std::string& what) {
      *error = std::to_string(number) + ": " + what;
      return false;
    };
    if (line.find('\0') != std::string_view::npos) return fail("the line holds a NUL byte");
    if (!SplitLine(line, &words, &why)) return fail(why);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    long long ms = 0;
    // ReadInt allows no sign here, so a negative time fails too.
    if (words[0].quoted || !ReadInt(words[0].text, &ms, false) || ms > (1LL << 53)) {
      return fail("the line must start with its time in milliseconds");
    }
    // Equal times pass, and events keep the order of their lines. HeadlessRun::Drive relies on
    // this order, as it only looks at the next event.
    if (static_cast<std::uint64_t>(ms) < last) return fail("the time " + words[0].text + " is before the line above");
    if (words.size() < 2) return fail("the event is missing after the time");
    InputEvent event;
    event.ms = static_cast<std::uint64_t>(ms);
    event.line = number;
    if (!ParseLine(words, &event, &why)) return fail(why);
    last = event.ms;
    events->push_back(std::move(event));
    if (end == text.size()) break;
  }
  return true;
}

// The three results are written only after every check has passed, so a failure leaves them as
// they were.
bool ParseDesktopSize(std::string_view text, int* width, int* height, int* bits, std::string* error) {
  long long values[3] = {};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at an x and the third takes the rest: 1024x768x32 gives 1024, 768
    // and 32. In 1024x768 the second search finds no x and fails; in 1x2x3x4 the last part is 3x4,
    // which is not a number.
    std::size_t x = i < 2 ? text.find_first_of("xX", at) : text.size();
    if (x == std::string_view::npos || !ReadInt(text.substr(at, x - at), &values[i], false)) {
      *error = "--desktop takes WxHxBPP, such as 1024x768x32";
      return false;
    }
    at = x + 1;
  }
  if (values[0] < 64 || values[0] > 8192 || values[1] < 64 || values[1] > 8192) {
    *error = "--desktop: width and height go from 64 to 8192";
    return false;
  }
  if (values[0] * values[1] > (1LL << 26)) {
    *error = "--desktop: at most 67108864 pixels";
    return false;
  }
  if (values[2] != 8 && values[2] != 15 && values[2] != 16 && values[2] != 24 && values[2] != 32) {
    *error = "--desktop: the depth is one of 8, 15, 16, 24 and 32";
    return false;
  }
  *width = static_cast<int>(values[0]);
  *height = static_cast<int>(values[1]);
  *bits = static_cast<int>(values[2]);
  return true;
}

}  // namespace platform::display
