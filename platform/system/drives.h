// Drives as the drive map defines them: every mapped letter is a fixed disk, an unmapped one has
// no root. Free space comes from the file system that holds the mapped folder.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

namespace win {

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

struct ULARGE_INTEGER {
  std::uint64_t QuadPart;
};

// DRIVE_FIXED for the root of a mapped letter ("C:\" or "C:"), DRIVE_NO_ROOT_DIR for anything
// else; null asks about the drive of the current directory.
UINT GetDriveType(const char* root_path_name);

// The roots of the mapped letters ("C:\", NUL, ..., NUL). Answers the length without the final
// NUL, or the size needed when the buffer is too small.
DWORD GetLogicalDriveStrings(DWORD buffer_length, char* buffer);

// Bytes free for the caller (f_bavail x f_frsize), in all, and free in all on the file system
// that holds an existing folder. Each output may be null.
BOOL GetDiskFreeSpaceEx(const char* directory_name, ULARGE_INTEGER* free_bytes_available,
                        ULARGE_INTEGER* total_bytes, ULARGE_INTEGER* total_free_bytes);

}  // namespace win
