/*
 * Applies the platform layer's Windows-1252 table to single characters, whole texts and
 * comparisons. Both comparisons run through CompareNoCaseN, which folds each pair of bytes with
 * FoldChar.
 */
#include "engine/foundation/case_fold.h"

#include "platform/system/char_case.h"

// The table itself sits in the platform layer, whose own name comparisons use it too.
unsigned char ToUpperChar(unsigned char c) { return platform::UpperCase1252(c); }
unsigned char ToLowerChar(unsigned char c) { return platform::LowerCase1252(c); }
bool IsSpaceChar(unsigned char c) { return platform::IsSpace1252(c); }

void UpperCaseText(char* text) {
  if (text == nullptr) return;
  // Without the cast to unsigned char, letters from 0x80 up could turn negative where char is
  // signed.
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
    // Equal zero bytes end both texts. If only one ends, the difference has already returned: "ab"
    // against "abc" gives 0 - 99.
    if (ca == 0) break;
  }
  return 0;
}

int CompareNoCase(const char* a, const char* b) { return CompareNoCaseN(a, b, static_cast<std::size_t>(-1)); }
