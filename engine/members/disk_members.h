// The member ids of Disk, shared by its member table (disk_members.cpp) and the class
// (system/disk_class.cpp). An enumerator is spelt as scripts write the member.
// Ids above kDiskFirstStaticId are the static members, in id order from kDiskFirstStaticId + 1.
#pragma once

#include <cstdint>

enum class DiskMember : std::int32_t {
  GetCurrentDirectory = 1,
  GetNFilenames = 2,
  MakePath = 3,
  GetDrive = 4,
  GetDir = 5,
  GetName = 6,
  GetExtension = 7,
  SetCurrentDirectory = 8,
  SetName = 9,
  SetDir = 10,
  SetDrive = 11,
  SetExtension = 12,
  ListFiles = 13,
  Delete = 14,
  Rename = 15,
  GetFileSize = 16,
  MakeDirectory = 17,
  CopyFile = 18,
  AppendFile = 19,
  IsDirectory = 20,
  Exist = 21,
  ListDrives = 22,
  GetDriveType = 23,
  CreateTemporaryFile = 24,
  GetDiskFreeSpace = 25,
  GetLastDiskErrorCode = 26,
  GetLastDiskErrorString = 27,
  GetLongPathName = 28,
  GetShortPathName = 29,
  SUBDIRS = 31,
  NODIRS = 32,
  NOFILES = 33,
  SORT = 34,
  SHORTNAMES = 35,
  FIXED = 36,
  REMOVABLE = 37,
  REMOTE = 38,
  CDROM = 39,
  RAMDISK = 40,
  UNKNOWN = 41,
  DIRECTORY_SEPARATOR = 42,
};

inline constexpr std::int32_t kDiskFirstStaticId = 30;
