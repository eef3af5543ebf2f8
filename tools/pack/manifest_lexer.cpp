/*
 * Turns manifest text into statements in one pass over its lines. LexManifest gives a line to a
 * LineReader, which cuts it into tokens by alternating AtEnd and Token; the first token becomes
 * the keyword and the rest keep their order. A here-document leaves only its end word in its token
 * at first, and LexManifest then swaps that for the lines that follow, moving its own line index
 * past them. Faults are thrown as PackError with the line the statement starts on.
 */
#include "tools/pack/manifest_lexer.h"

#include <cstddef>
#include <string_view>

#include "tools/pack/pack_error.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Gives -1 for a character that is no hexadecimal digit, which the \x escape tests for.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class LineReader {
 public:
  LineReader(std::string_view line, int number) : s_(line), line_(number) {}

  // Skips blanks first, so a false result leaves pos_ on the first character of a token; Token
  // relies on that when it indexes s_ unchecked. '#' starts a comment only here, between tokens:
  // a#b stays one word.
  bool AtEnd() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    return pos_ >= s_.size() || s_[pos_] == '#';
  }

  ManifestToken Token() {
    ManifestToken token;
    if (s_[pos_] == '"') {
      token.value = {ManifestValue::Kind::kQuoted, Quoted()};
      return token;
    }
    std::size_t start = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_]) && s_[pos_] != '=') ++pos_;
    std::string word(s_.substr(start, pos_ - start));
    if (pos_ >= s_.size() || s_[pos_] != '=') {
      token.value.text = word;
      return token;
    }
    // Blanks around '=' are not accepted: in speed = 3 the word speed ends at the blank, and the
    // next token begins with '=' and has no key.
    if (word.empty()) throw PackError(line_, "'=' without a key");
    token.key = word;
    ++pos_;
    token.value = Value(token.key);
    return token;
  }

 private:
  ManifestValue Value(const std::string& key) {
    if (pos_ < s_.size() && s_[pos_] == '"') return {ManifestValue::Kind::kQuoted, Quoted()};
    if (pos_ < s_.size() && s_[pos_] == '@') {
      ++pos_;
      std::string name = pos_ < s_.size() && s_[pos_] == '"' ? Quoted() : Word();
      if (name.empty()) throw PackError(line_, "'@' without a file name for " + key);
      // The file system would read the name only up to the NUL: another file than the one named.
      if (name.find('\0') != std::string::npos) throw PackError(line_, "the file name for " + key + " holds a NUL byte");
      return {ManifestValue::Kind::kFile, name};
    }
    // pos_ is at most the length here, and substr at the very end gives an empty view, so key= at
    // the end of a line falls through to the 'no value' error.
    if (s_.substr(pos_, 2) == "<<") {
      pos_ += 2;
      std::string tag = Word();
      if (tag.empty()) throw PackError(line_, "'<<' without an end word for " + key);
      return {ManifestValue::Kind::kHeredoc, tag};
    }
    std::string word = Word();
    if (word.empty()) throw PackError(line_, "no value for " + key);
    return {ManifestValue::Kind::kWord, word};
  }

  std::string Word() {
    std::size_t start = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_])) ++pos_;
    return std::string(s_.substr(start, pos_ - start));
  }

  // A double-quoted text with the escapes \n \r \t \0 \\ \" and \xHH.
  std::string Quoted() {
    std::string out;
    ++pos_;
    while (true) {
      if (pos_ >= s_.size()) throw PackError(line_, "a quoted text does not end on its line");
      char c = s_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) throw PackError(line_, "a quoted text does not end on its line");
      char e = s_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
          int hi = pos_ < s_.size() ? HexDigit(s_[pos_]) : -1;
          int lo = pos_ + 1 < s_.size() ? HexDigit(s_[pos_ + 1]) : -1;
          if (hi < 0 || lo < 0) throw PackError(line_, "\\x needs two hexadecimal digits");
          // \x41 gives 4 * 16 + 1 = 65, the letter A.
          out += static_cast<char>(hi * 16 + lo);
          pos_ += 2;
          break;
        }
        default:
          throw PackError(line_, std::string("unknown escape \\") + e);
      }
    }
    // Refuses "a"b and also "a"=1, so a quoted text cannot serve as a key.
    if (pos_ < s_.size() && !IsBlank(s_[pos_])) throw PackError(line_, "a quoted text runs into the next word");
    return out;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int line_;
};

// The views point into 'text', which must outlive them. Empty lines are kept so that index plus
// one is the line number; a final line feed adds no extra line.
std::vector<std::string_view> SplitLines(const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(rest);
      break;
    }
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<ManifestStatement> LexManifest(const std::string& text) {
  std::vector<std::string_view> lines = SplitLines(text);
  std::vector<ManifestStatement> statements;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Taken before the here-document loop moves i, so a body without its end line is reported at
    // the statement that opened it.
    const int number = static_cast<int>(i) + 1;
    LineReader reader(lines[i], number);
    ManifestStatement statement;
    statement.line = number;
    while (!reader.AtEnd()) statement.tokens.push_back(reader.Token());
    if (statement.tokens.empty()) continue;
    if (!statement.tokens[0].key.empty() || statement.tokens[0].value.kind != ManifestValue::Kind::kWord) {
      throw PackError(number, "a statement starts with a keyword");
    }
    statement.keyword = statement.tokens[0].value.text;
    statement.tokens.erase(statement.tokens.begin());
    // Here-documents take the following lines, in the order of their tags.
    for (ManifestToken& token : statement.tokens) {
      if (token.value.kind != ManifestValue::Kind::kHeredoc) continue;
      const std::string tag = token.value.text;
      std::string body;
      bool ended = false;
      // Advances the outer loop's index, so the body is not read as statements and lexing resumes
      // after the end line. With two tags in one statement, the second body starts right after the
      // end line of the first.
      while (++i < lines.size()) {
        if (Trimmed(lines[i]) == tag) {
          ended = true;
          break;
        }
        std::string_view content = lines[i];
        // Makes a body with CR LF line ends equal to one with LF alone: a line a\r is stored as
        // a\n.
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        body.append(content);
        body += '\n';
      }
      if (!ended) throw PackError(number, "the here-document <<" + tag + " has no end line '" + tag + "'");
      token.value.text = body;
    }
    statements.push_back(std::move(statement));
  }
  return statements;
}
