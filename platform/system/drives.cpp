/*
 * Answers questions about drives without keeping any state, so a change in the drive map shows at
 * the next call. The letter queries rest on paths::DriveRoot; the space query resolves a folder to
 * its host path and asks statvfs about it.
 */
#include "platform/system/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <string>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/host_files.h"
#include "platform/system/path_map.h"

namespace win {

UINT GetDriveType(const char* root_path_name) {
  std::string root;
  if (root_path_name == nullptr) {
    if (paths::CurrentDirectory(root) != 0) return DRIVE_UNKNOWN;
    // Cuts a directory such as C:\work down to C:, which the root check below accepts.
    root.resize(2);
  } else {
    root = root_path_name;
  }
  const bool letter = root.size() >= 2 && root[1] == ':' &&
                      ((root[0] >= 'A' && root[0] <= 'Z') || (root[0] >= 'a' && root[0] <= 'z'));
  const bool is_root = letter && (root.size() == 2 || (root.size() == 3 && (root[2] == '\\' || root[2] == '/')));
  if (!is_root) return DRIVE_NO_ROOT_DIR;
  return paths::DriveRoot(root[0]) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

DWORD GetLogicalDriveStrings(DWORD buffer_length, char* buffer) {
  std::string roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!paths::DriveRoot(letter)) continue;
    roots += letter;
    roots += ":\\";
    roots += '\0';
  }
  // With C and D mapped, the text is 8 bytes and 9 are needed: success returns 8, a short or null
  // buffer 9. With no letter mapped, success returns 0.
  const DWORD needed = static_cast<DWORD>(roots.size() + 1);
  if (buffer == nullptr || needed > buffer_length) return needed;
  // string::copy writes no terminator, so the NUL that ends the list is stored separately.
  roots.copy(buffer, roots.size());
  buffer[roots.size()] = '\0';
  return static_cast<DWORD>(roots.size());
}

BOOL GetDiskFreeSpaceEx(const char* directory_name, ULARGE_INTEGER* free_bytes_available,
                        ULARGE_INTEGER* total_bytes, ULARGE_INTEGER* total_free_bytes) {
  std::string host;
  if (DWORD error = platform::files::ResolveExisting(directory_name, host); error != 0) {
    // The argument names a folder, so a missing one is reported as a missing path.
    SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    return FALSE;
  }
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (!S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  struct statvfs space {};
  if (statvfs(host.c_str(), &space) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // statvfs counts its blocks in units of f_frsize; f_bsize stands in only when that is zero. 1000
  // blocks of 4096 bytes give 4096000.
  const std::uint64_t unit = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
  if (free_bytes_available != nullptr) free_bytes_available->QuadPart = static_cast<std::uint64_t>(space.f_bavail) * unit;
  if (total_bytes != nullptr) total_bytes->QuadPart = static_cast<std::uint64_t>(space.f_blocks) * unit;
  if (total_free_bytes != nullptr) total_free_bytes->QuadPart = static_cast<std::uint64_t>(space.f_bfree) * unit;
  return TRUE;
}

}  // namespace win
