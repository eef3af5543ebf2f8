// Whole files and folders by Windows name: delete, make and remove folders, move and copy,
// attributes, the current directory and the short form of a name. Failures answer FALSE (or
// INVALID_FILE_ATTRIBUTES) and set the thread's last error to the Windows code.
#pragma once

#include "platform/base/kernel_object.h"
#include "platform/base/win_types.h"

namespace win {

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Deletes a file (a symbolic link itself, not its target). A folder fails with
// ERROR_ACCESS_DENIED, and so does a read-only file.
BOOL DeleteFile(const char* file_name);

// Removes an empty folder: ERROR_DIR_NOT_EMPTY when it is not, ERROR_DIRECTORY for a file.
BOOL RemoveDirectory(const char* path_name);

// Makes a folder (0777 less the umask). A name that exists, in any letter case, fails with
// ERROR_ALREADY_EXISTS; a missing parent with ERROR_PATH_NOT_FOUND.
BOOL CreateDirectory(const char* path_name, SECURITY_ATTRIBUTES* security);

// Renames a file or folder; never replaces an existing target (ERROR_ALREADY_EXISTS). A file
// that moves to another file system is copied and the original deleted; a folder cannot
// (ERROR_NOT_SAME_DEVICE). A new spelling of the same name changes its letter case.
BOOL MoveFile(const char* existing_file_name, const char* new_file_name);

// Copies a file's bytes and mode bits. With fail_if_exists an existing target fails with
// ERROR_FILE_EXISTS; otherwise the target is truncated and rewritten, except when it is the
// source itself under any name (another spelling, a hard link, a symbolic link): that fails
// with ERROR_SHARING_VIOLATION and leaves the file as it was.
BOOL CopyFile(const char* existing_file_name, const char* new_file_name, BOOL fail_if_exists);

// FILE_ATTRIBUTE_DIRECTORY, _READONLY (the user may not write it), _HIDDEN (a name that starts
// with '.') and _REPARSE_POINT (a symbolic link), or FILE_ATTRIBUTE_NORMAL when none applies.
DWORD GetFileAttributes(const char* file_name);

// FILE_ATTRIBUTE_READONLY clears the write bits of a file, its absence gives the owner write
// access back; the other bits cannot be set and are ignored, and so are folders.
BOOL SetFileAttributes(const char* file_name, DWORD attributes);

// Makes an existing folder the process's current directory.
BOOL SetCurrentDirectory(const char* path_name);

// Names have no 8.3 forms here: an existing name answers itself. The buffer answers as
// GetFullPathName's does (the size needed, NUL included, when it is too small).
DWORD GetShortPathName(const char* long_path, char* short_path, DWORD buffer_length);

}  // namespace win

namespace platform::files {
// Makes MoveFile take the path that it uses where a file system refuses an exclusive rename.
void ForceRenameFallbackForTesting(bool on);
}  // namespace platform::files
