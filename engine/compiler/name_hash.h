// The bucket sum of a name: the 8-bit sum of its bytes with case folded away. Identifier ids and
// member lookup tables both hash names with it, and the names in a bucket are compared with the
// same fold, so two spellings that differ only in letter case always meet in one bucket.
#pragma once

#include <cstdint>

#include "engine/foundation/case_fold.h"

// The player's case fold (FoldChar) as a table that the compiler's inner loops read directly.
struct NameFoldTable {
  unsigned char fold[256];
  NameFoldTable() {
    for (int c = 0; c < 256; ++c) fold[c] = FoldChar(static_cast<unsigned char>(c));
  }
};

inline const NameFoldTable& NameFold() {
  static const NameFoldTable table;
  return table;
}

// For ASCII this is the byte & 0xDF; letters whose upper and lower case differ otherwise (the
// Windows-1252 pairs such as 0x8A and 0x9A) fold to one byte first.
inline std::uint8_t NameHashByte(const NameFoldTable& t, unsigned char c) {
  return static_cast<std::uint8_t>(t.fold[c] & 0xDF);
}

inline std::uint8_t NameSum(const char* name) {
  const NameFoldTable& t = NameFold();
  std::uint8_t sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    sum = static_cast<std::uint8_t>(sum + NameHashByte(t, *p));
  }
  return sum;
}

inline std::uint8_t NameSum(const char* name, std::int32_t length) {
  const NameFoldTable& t = NameFold();
  std::uint8_t sum = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  for (std::int32_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + NameHashByte(t, p[i]));
  return sum;
}

// A 32-bit hash (FNV-1a) of the folded bytes, for lookup indexes; not the bucket sum above.
inline std::uint32_t FoldedNameHash(const char* name, std::int32_t length) {
  const NameFoldTable& t = NameFold();
  std::uint32_t h = 2166136261u;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  for (std::int32_t i = 0; i < length; ++i) {
    h ^= t.fold[p[i]];
    h *= 16777619u;
  }
  return h;
}

// Whether two NUL-terminated names are equal ignoring case.
inline bool NamesEqualNoCase(const char* a, const char* b) {
  const NameFoldTable& t = NameFold();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    if (t.fold[*p] != t.fold[*q]) return false;
    if (*p == 0) return true;
  }
}
