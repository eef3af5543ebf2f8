// The member ids of File, shared by its member table (file_members.cpp) and the class
// (system/file_class.cpp). An enumerator is spelt as scripts write the member.
// Ids above kFileFirstStaticId are the static members, in id order from kFileFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class FileMember : std::int32_t {
  Open = 1,
  Create = 2,
  Close = 3,
  ReadLn = 4,
  WriteLn = 5,
  SetPosition = 6,
  GetPosition = 7,
  GetLength = 8,
  Read = 9,
  Write = 10,
  GetFilePath = 11,
  IsOpened = 12,
  READONLY = 14,
  WRITEONLY = 15,
  READWRITE = 16,
  SKIPSPACES = 17,
  HANDLEQUOTES = 18,
  RETURNQUOTES = 19,
};

inline constexpr std::int32_t kFileFirstStaticId = 13;
