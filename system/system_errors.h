// The run-time error numbers that the file, disk, binary-data, INI and registry classes raise.
#pragma once

#include <cstdint>

struct SystemClassError {
  static constexpr std::int32_t BAD_ARGUMENT = 14;        // an argument of the wrong kind or out of range
  static constexpr std::int32_t NO_MEMORY = 15;
  static constexpr std::int32_t ARGUMENT_COUNT = 21;      // a member called with the wrong number of arguments
  static constexpr std::int32_t NO_FILE_NAME = 29;        // a required path is missing or empty
  static constexpr std::int32_t NO_FILE_OPEN = 48;
  static constexpr std::int32_t NO_DATA = 87;             // SaveData of an empty Binary
  static constexpr std::int32_t BAD_ACCESS = 99;          // a registry access value out of its range
  static constexpr std::int32_t NO_KEY = 100;             // a registry member without a current key
  static constexpr std::int32_t TYPE_MISMATCH = 101;      // a value kind that the chosen registry type cannot hold
  static constexpr std::int32_t UNSUPPORTED_TYPE = 102;   // a registry value of a type GetValue cannot answer
};
