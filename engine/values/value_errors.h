// The run-time error numbers that values, arrays and the object base raise.
#pragma once

#include <cstdint>

struct RunTimeError {
  static constexpr std::int32_t STRING_NOT_NUMBER = 12;     // a text where a number is needed
  static constexpr std::int32_t BAD_DIMENSION_COUNT = 14;   // first index list outside 1 to 10 entries
  static constexpr std::int32_t NO_MEMORY = 15;
  static constexpr std::int32_t NOT_NUMBER_OR_TEXT = 18;    // an object or function where a number or text is needed
  static constexpr std::int32_t NULL_OBJECT = 32;
  static constexpr std::int32_t OBJECT_NOT_CREATED = 38;
  static constexpr std::int32_t NOT_A_FUNCTION = 40;
  static constexpr std::int32_t INTERNAL_KIND = 41;         // a placeholder or reference where a value is needed
  static constexpr std::int32_t NOT_CONVERTIBLE = 44;       // an array as text or number, or no free statement buffer
  static constexpr std::int32_t INDEX_OUT_OF_RANGE = 45;
  static constexpr std::int32_t WRONG_INDEX_COUNT = 66;
  static constexpr std::int32_t DIVISION_BY_ZERO = 111;
  static constexpr std::int32_t ARRAY_OPERAND = 130;        // an array as an operand
};
