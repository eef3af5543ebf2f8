// The member ids of Binary, shared by its member table (binary_members.cpp) and the class
// (system/binary_class.cpp). An enumerator is spelt as scripts write the member, except the byte
// orders: LITTLE_ENDIAN, BIG_ENDIAN and PDP_ENDIAN are macros of the C library's <endian.h>, so
// their enumerators carry the suffix _ORDER.
// Ids above kBinaryFirstStaticId are the static members, in id order from kBinaryFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class BinaryMember : std::int32_t {
  LoadData = 1,
  SaveData = 2,
  AllocateData = 3,
  FreeData = 4,
  ReSizeData = 5,
  GetDataSize = 6,
  GetWord = 7,
  GetLong = 8,
  GetByte = 9,
  GetChar = 10,
  GetDouble = 11,
  GetFloat = 12,
  GetString = 13,
  SetWord = 14,
  SetLong = 15,
  SetByte = 16,
  SetChar = 17,
  SetDouble = 18,
  SetFloat = 19,
  SetString = 20,
  SetByteOrdering = 21,
  GetByteOrdering = 22,
  MoveData = 23,
  CopyData = 24,
  GetByteSize = 25,
  GetWordSize = 26,
  GetLongSize = 27,
  GetCharSize = 28,
  GetDoubleSize = 29,
  GetStringSize = 30,
  GetFloatSize = 31,
  IsEqual = 32,
  Find = 33,
  LITTLE_ENDIAN_ORDER = 35,
  BIG_ENDIAN_ORDER = 36,
  PDP_ENDIAN_ORDER = 37,
};

inline constexpr std::int32_t kBinaryFirstStaticId = 34;
