// Helpers that the file functions of the layer share: Windows names resolved to existing host
// entries, and the attribute bits of a host entry. Internal to platform/system.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/base/win_types.h"

namespace platform::files {

// The host path of a Windows name that must exist: 0, or ERROR_FILE_NOT_FOUND when only the
// last component is missing, ERROR_PATH_NOT_FOUND when a folder above it is, or the resolver's
// error. A null name is ERROR_INVALID_PARAMETER.
win::DWORD ResolveExisting(const char* name, std::string& host);

// The host path for a name that is about to be made: 0 when every folder above it exists
// (exists tells whether the name itself does), else the error as above.
win::DWORD ResolveForCreate(const char* name, std::string& host, bool& exists);

// The last component of a Windows name as it was written (made full first); empty for a root.
std::string LastComponent(const char* name);

// The Windows attribute bits of a host entry whose lstat record is 'link_info' (followed
// through a symbolic link into 'info'): FILE_ATTRIBUTE_DIRECTORY, _READONLY when the user may not
// write it, _HIDDEN for names starting with '.', _REPARSE_POINT for a symbolic link; 0 for a
// plain file.
win::DWORD AttributesOf(const std::string& host_path, const std::string& name, const struct stat& link_info,
                        const struct stat& info);

// Seconds and nanoseconds since 1970 as a FILETIME count (100 ns since 1601).
std::uint64_t FileTimeOf(const struct timespec& time);

// The folder part of a host path ("/" for a file in the root).
std::string HostFolderOf(const std::string& host_path);

}  // namespace platform::files
