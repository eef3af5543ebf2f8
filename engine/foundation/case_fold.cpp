#include "engine/foundation/case_fold.h"

#include <array>

namespace {

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  std::array<bool, 256> space{};
};

constexpr void Pair(CaseTables& t, unsigned upper, unsigned lower) {
  t.upper[lower] = static_cast<unsigned char>(upper);
  t.lower[upper] = static_cast<unsigned char>(lower);
}

constexpr CaseTables MakeTables() {
  CaseTables t;
  for (unsigned c = 0; c < 256; ++c) {
    t.upper[c] = static_cast<unsigned char>(c);
    t.lower[c] = static_cast<unsigned char>(c);
  }
  for (unsigned c = 'A'; c <= 'Z'; ++c) Pair(t, c, c + 0x20);
  // Windows-1252 letters with both cases in the code page.
  Pair(t, 0x8A, 0x9A);  // S with caron
  Pair(t, 0x8C, 0x9C);  // ligature OE
  Pair(t, 0x8E, 0x9E);  // Z with caron
  Pair(t, 0x9F, 0xFF);  // Y with diaeresis
  for (unsigned c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) Pair(t, c, c + 0x20);  // 0xD7 and 0xF7 are the multiplication and division signs
  }
  for (unsigned c = 0x09; c <= 0x0D; ++c) t.space[c] = true;
  t.space[0x20] = true;
  t.space[0xA0] = true;
  return t;
}

constexpr CaseTables kTables = MakeTables();

}  // namespace

unsigned char ToUpperChar(unsigned char c) { return kTables.upper[c]; }
unsigned char ToLowerChar(unsigned char c) { return kTables.lower[c]; }
bool IsSpaceChar(unsigned char c) { return kTables.space[c]; }

void UpperCaseText(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) *text = static_cast<char>(ToUpperChar(static_cast<unsigned char>(*text)));
}

void LowerCaseText(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) *text = static_cast<char>(ToLowerChar(static_cast<unsigned char>(*text)));
}

int CompareNoCaseN(const char* a, const char* b, std::size_t count) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (std::size_t i = 0; i < count; ++i) {
    int ca = FoldChar(static_cast<unsigned char>(a[i]));
    int cb = FoldChar(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

int CompareNoCase(const char* a, const char* b) { return CompareNoCaseN(a, b, static_cast<std::size_t>(-1)); }
