// One entry of a class's member table: the member id (for the keyword table, the token number),
// the name as scripts write it, the token of the object that a bare use of the name implies, and
// flags. A table starts with a record {class id, class name} and ends with a record whose name is
// null.
#pragma once

#include <cstdint>

struct MemberRecord {
  std::int32_t number;
  const char* name;
  std::int32_t implicitOwner;  // token put in front of the bare name; 0 = none
  std::uint32_t flags;         // no flag is defined yet; always 0
};

// Implicit owner tokens.
inline constexpr std::int32_t kOwnerNone = 0;
inline constexpr std::int32_t kOwnerMath = 2;
inline constexpr std::int32_t kOwnerKeyboard = 4;
inline constexpr std::int32_t kOwnerSurface = 9;
inline constexpr std::int32_t kOwnerSystem = 39;
inline constexpr std::int32_t kOwnerProgram = 56;
inline constexpr std::int32_t kOwnerDisplay = 57;
inline constexpr std::int32_t kOwnerEditor = 59;
inline constexpr std::int32_t kOwnerCurWindow = 81;  // the "CurWindow" token
