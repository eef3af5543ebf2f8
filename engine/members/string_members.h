// The member ids of String, shared by its member table (string_members.cpp) and the class
// (engine/classes/string_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class StringMember : std::int32_t {
  Big = 1,
  Bold = 2,
  FontColor = 3,
  FontSize = 4,
  Italics = 5,
  Small = 6,
  Strike = 7,
  Sub = 8,
  Sup = 9,
  ToLowerCase = 10,
  ToUpperCase = 11,
  CharAt = 12,
  IndexOf = 13,
  LastIndexOf = 14,
  SubString = 15,
  Length = 16,
  GetFloat = 17,
  GetInt = 18,
  GetAscii = 19,
  CompareNoCase = 20,
  Replace = 21,
};

// Ids above this one are static members; String has none.
inline constexpr std::int32_t kStringFirstStaticId = 22;
