// The member ids of the File class, shared by its member table (engine/members/file_members.cpp)
// and its implementation.
#pragma once

#include <cstdint>

enum FileMember : std::int32_t {
  kFileOpen = 1,
  kFileCreate = 2,
  kFileClose = 3,
  kFileReadLn = 4,
  kFileWriteLn = 5,
  kFileSetPosition = 6,
  kFileGetPosition = 7,
  kFileGetLength = 8,
  kFileRead = 9,
  kFileWrite = 10,
  kFileGetFilePath = 11,
  kFileIsOpened = 12,
  kFileFirstStatic = 13,
  kFileReadonly = 14,
  kFileWriteonly = 15,
  kFileReadwrite = 16,
  kFileSkipspaces = 17,
  kFileHandlequotes = 18,
  kFileReturnquotes = 19,
};
