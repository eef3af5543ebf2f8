// The member ids of Math, shared by its member table (math_members.cpp) and the class
// (engine/classes/math_class.cpp). An enumerator is spelt as scripts write the member.
#pragma once

#include <cstdint>

enum class MathMember : std::int32_t {
  Abs = 1,
  Asin = 2,
  Atan = 3,
  Ceil = 4,
  Cos = 5,
  Exp = 6,
  Floor = 7,
  Log = 8,
  Max = 9,
  Min = 10,
  Pow = 11,
  Random = 12,
  Round = 13,
  Sin = 14,
  Sqrt = 15,
  Tan = 16,
  Pi = 17,
  Acos = 18,
  IsFloatFinite = 19,
  IsNotAFloatNumber = 20,
  SetRandom = 21,
  GetRadian = 22,
  GetDegree = 23,
  Atan2 = 24,
};

// Ids above this one are static members; Math has none.
inline constexpr std::int32_t kMathFirstStaticId = 25;
