// Reading source text lexeme by lexeme: character classes, runs of one class, and the look-ahead
// for a bracket or a dot behind a name.
#include "engine/compiler/name_hash.h"
#include "engine/compiler/token_infos.h"

namespace {

// Maps each byte to its class. The order of the tests matters: 0xA0 is caught as a blank before
// the letter test takes the other bytes from 0x80 up.
struct CharClassTable {
  std::uint8_t classes[256];
  constexpr CharClassTable() : classes() {
    for (int c = 0; c < 256; ++c) {
      std::uint8_t k;
      if (c == 0) {
        k = kCharEnd;
      } else if (c == '\t' || c == ' ' || c == 0xA0) {
        k = kCharBlank;
      } else if (c < 32) {
        k = kCharLine;
      } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80) {
        k = kCharLetter;
      } else if (c >= '0' && c <= '9') {
        k = kCharDigit;
      } else {
        k = kCharPunctuation;
      }
      classes[c] = k;
    }
  }
};

constexpr CharClassTable kCharClasses;

inline std::int32_t ClassOf(const char* p) { return kCharClasses.classes[static_cast<unsigned char>(*p)]; }

// Whether a byte of class k continues a run that started with class first.
inline bool ContinuesRun(std::int32_t first, std::int32_t k) {
  // Digits may continue a word but letters do not continue a number: "x1" is one lexeme, "1x" is
  // two.
  return k == first || (first == kCharLetter && k == kCharDigit);
}

}  // namespace

std::int32_t CTokenInfos::CharClass(unsigned char c) { return kCharClasses.classes[c]; }

// Answers the class of the first byte. A run longer than size - 1 bytes is cut there, and its rest
// is what the next call reads.
std::int32_t CTokenInfos::ReadLexeme(char* buffer, std::int32_t size) {
  const char* p = m_textCursor;
  while (ClassOf(p) == kCharBlank) ++p;
  // Set after the blanks, so that LexemePosition points at the lexeme itself.
  m_lexemeStart = p;
  std::int32_t first = ClassOf(p);
  std::int32_t n = 0;
  if (first != kCharEnd) {
    while (n < size - 1 && ContinuesRun(first, ClassOf(p))) buffer[n++] = *p++;
  }
  buffer[n] = 0;
  m_lexemeLength = n;
  m_textCursor = p;
  return first;
}

// Matches a prefix of the next run, so "=" also matches the start of "==" and leaves the second
// byte unread. On a mismatch the cursor stays put, skipped blanks included.
int CTokenInfos::MatchText(const char* text) {
  const char* p = m_textCursor;
  while (ClassOf(p) == kCharBlank) ++p;
  std::int32_t first = ClassOf(p);
  if (first == kCharEnd) return 0;
  const NameFoldTable& fold = NameFold();
  std::size_t i = 0;
  for (; text[i] != 0; ++i) {
    if (!ContinuesRun(first, ClassOf(p + i))) return 0;
    if (fold.fold[static_cast<unsigned char>(p[i])] != fold.fold[static_cast<unsigned char>(text[i])]) return 0;
  }
  m_textCursor = p + i;
  return 1;
}

std::uint32_t CTokenInfos::LexemePosition() const {
  return token_record::MakePosition(m_currentSource, static_cast<std::int32_t>(m_lexemeStart - m_sourceText));
}
