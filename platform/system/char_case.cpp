/*
 * Answers case, white space and comparison queries by indexing three 256-entry tables with a byte.
 * The tables are built at compile time, starting from an identity mapping over which the case
 * pairs are entered, so a byte with no partner maps to itself.
 */
#include "platform/system/char_case.h"

#include <array>

namespace platform {
namespace {

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  std::array<bool, 256> space{};
};

// Fills both directions together, so that within a pair each table undoes the other.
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
  // Stops at 0xDE because 0xDF plus 0x20 is 0xFF, already the partner of 0x9F.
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

unsigned char UpperCase1252(unsigned char c) { return kTables.upper[c]; }
unsigned char LowerCase1252(unsigned char c) { return kTables.lower[c]; }
bool IsSpace1252(unsigned char c) { return kTables.space[c]; }

int CompareNoCase1252(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Through unsigned char, since a negative char would index outside the table.
    const int ca = kTables.lower[static_cast<unsigned char>(a[i])];
    const int cb = kTables.lower[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca - cb;
  }
  // With a common prefix the shorter text sorts first: "ab" against "ABC" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform
