// Files as the Windows file interface serves them: handles opened by Windows path with access,
// sharing and disposition, synchronous reads and writes, the file pointer, sizes, and the full
// path and current directory queries. Failures set the thread's last error.
#pragma once

#include "platform/base/kernel_object.h"
#include "platform/base/win_types.h"

namespace win {

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// Opens (OPEN_EXISTING), creates a new file that must not exist yet (CREATE_NEW, else
// ERROR_FILE_EXISTS) or creates/truncates (CREATE_ALWAYS) a file; INVALID_HANDLE_VALUE on
// failure. An open that the sharing of the file's other open handles in this process does not
// allow fails with ERROR_SHARING_VIOLATION; a folder answers ERROR_ACCESS_DENIED. CREATE_ALWAYS
// on an existing file succeeds with the last error ERROR_ALREADY_EXISTS, else 0. Created files
// get the ordinary permissions (0666 less the umask); with FILE_ATTRIBUTE_TEMPORARY only the
// user may read and write them (0600).
HANDLE CreateFile(const char* file_name, DWORD desired_access, DWORD share_mode,
                  SECURITY_ATTRIBUTES* security, DWORD creation_disposition, DWORD flags_and_attributes,
                  HANDLE template_file);

// Reads up to n bytes at the file pointer; at the end of the file it succeeds with fewer (0 at
// the end). Only synchronous reads: 'overlapped' must be null.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes_to_read, DWORD* bytes_read, OVERLAPPED* overlapped);

// Writes n bytes at the file pointer; a full disk fails with ERROR_DISK_FULL and the count of the
// bytes that were written.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes_to_write, DWORD* bytes_written,
               OVERLAPPED* overlapped);

// Moves the file pointer. Without a high part the distance is a signed 32-bit value and a new
// position beyond 32 bits fails; with one, the distance is the 64-bit (high, low) pair and the
// high part receives the new position's high half. A position before the start fails with
// ERROR_NEGATIVE_SEEK. On success the last error is 0, so that a low half of 0xFFFFFFFF can be
// told from INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance_to_move, LONG* distance_to_move_high, DWORD move_method);

// The file's size: the low half answered, the high half in *file_size_high when given (a size
// beyond 32 bits without it fails).
DWORD GetFileSize(HANDLE file, DWORD* file_size_high);

// File handles are kernel objects: CloseHandle (platform/base/kernel_object.h) closes them.

// The full Windows form of a name (see platform/system/path_map.h). Answers its length when it fits
// into the buffer with its NUL, else the buffer size needed (NUL included) and leaves the buffer
// alone; 0 on failure. *file_part, when asked for, points at the last component in the buffer
// (null when the path ends in a separator).
DWORD GetFullPathName(const char* file_name, DWORD buffer_length, char* buffer, char** file_part);

// The process's current directory in Windows form ("C:\opt\app"), with the same answers for the
// buffer as GetFullPathName.
DWORD GetCurrentDirectory(DWORD buffer_length, char* buffer);

}  // namespace win
