// Searching a folder by a name pattern: the Windows search (FindFirstFile, FindNextFile,
// FindClose) and the C run-time one (_findfirst, _findnext, _findclose). The pattern's last
// component is matched with the DOS rules: '*' any run of characters, '?' one character, "*"
// and "*.*" every name, a name without a dot also matches as if it ended in '.', letter case
// ignored. Entries come in the order of their names; "." and ".." are listed in every folder
// but a drive root; names longer than 259 bytes are left out.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/system/file_api.h"

namespace win {

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;  // as GetFileAttributes answers them
  FILETIME ftCreationTime;  // the status-change time: the host keeps no creation time
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];  // always empty: there are no 8.3 names
};

// The first matching entry, or INVALID_HANDLE_VALUE: ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder does not exist.
HANDLE FindFirstFile(const char* file_name, WIN32_FIND_DATA* find_data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFile(HANDLE find_file, WIN32_FIND_DATA* find_data);
BOOL FindClose(HANDLE find_file);

inline constexpr unsigned _A_NORMAL = 0x00;
inline constexpr unsigned _A_RDONLY = 0x01;
inline constexpr unsigned _A_HIDDEN = 0x02;
inline constexpr unsigned _A_SYSTEM = 0x04;
inline constexpr unsigned _A_SUBDIR = 0x10;
inline constexpr unsigned _A_ARCH = 0x20;

// The C run-time search record: the attribute bits (0 for a plain file; a symbolic link also
// carries FILE_ATTRIBUTE_REPARSE_POINT), times in seconds since 1970, a 32-bit size that reads
// 0xFFFFFFFF for files of 4 GB and more.
struct _finddata_t {
  unsigned attrib;
  std::int64_t time_create;
  std::int64_t time_access;
  std::int64_t time_write;
  std::uint32_t size;
  char name[MAX_PATH];
};

// A search handle, or -1 when nothing matches or the folder cannot be searched.
std::intptr_t _findfirst(const char* file_spec, _finddata_t* file_info);
// 0, or -1 after the last entry.
int _findnext(std::intptr_t handle, _finddata_t* file_info);
int _findclose(std::intptr_t handle);

}  // namespace win

namespace platform::files {
// The DOS rules above for one name.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);
}  // namespace platform::files
