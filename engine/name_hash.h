// The bucket sum of a name: the 8-bit sum of its bytes with case folded away. Identifier ids and
// member lookup tables both hash names with it, and the names in a bucket are compared with the
// same fold, so two spellings that differ only in letter case always meet in one bucket.
#pragma once

#include <cstdint>

#include "engine/foundation/case_fold.h"

// For ASCII this is the byte & 0xDF; letters whose upper and lower case differ otherwise (the
// Windows-1252 pairs such as 0x8A and 0x9A) fold to one byte first.
inline std::uint8_t NameHashByte(unsigned char c) { return static_cast<std::uint8_t>(FoldChar(c) & 0xDF); }

inline std::uint8_t NameSum(const char* name) {
  std::uint8_t sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    sum = static_cast<std::uint8_t>(sum + NameHashByte(*p));
  }
  return sum;
}

inline std::uint8_t NameSum(const char* name, std::int32_t length) {
  std::uint8_t sum = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  for (std::int32_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + NameHashByte(p[i]));
  return sum;
}
