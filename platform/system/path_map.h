// The one place where Windows paths meet host paths.
//
// Scripts and containers speak Windows paths and keep seeing them: drive letters over a drive
// map (by default C: is the host's root and every other letter is unmapped, so it fails like a
// missing drive), '\' as the separator ('/' accepted on input), and names matched ignoring case
// when the exact name does not exist. Host paths never leave the platform layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace win::paths {

// Maps a drive letter (either case) to an absolute host folder; an empty root unmaps the letter.
// Answers false for a letter outside A to Z or a root that is not absolute.
bool SetDriveRoot(char letter, std::string_view host_root);

// Back to the default map: C: over the host's root, nothing else.
void ResetDriveMap();

// The host folder of a mapped letter.
std::optional<std::string> DriveRoot(char letter);

// The full Windows form of a name, as GetFullPathName makes it: '/' becomes '\', a relative name
// is taken from the current directory, a root-relative one from its drive, "." and ".." are
// resolved (never above the root) and repeated separators collapse; a trailing separator stays.
// The file system is not consulted. Answers 0, or ERROR_INVALID_NAME for an empty name, or the
// error of the current-directory query.
DWORD MakeFullPath(std::string_view name, std::string& full);

// The current directory of the process in Windows form ("C:\opt\app"); 0 or an error code.
DWORD CurrentDirectory(std::string& windows_path);

// The Windows form of an absolute host path: the mapped drive with the longest root that holds it.
// "/opt/app/" reads back as "C:\opt\app\". Nothing when no drive holds it.
std::optional<std::string> HostToWindows(std::string_view host_path);

// Where a Windows name lives on the host.
struct HostPath {
  std::string path;          // the host path of the name, each existing component in its stored spelling
  bool exists = false;       // the whole name exists
  bool parent_exists = false;  // every folder above the last component exists
};

// Resolves a name (made full first) to its host path. Each component takes the exact spelling
// when it exists, else the entry of its folder that matches it ignoring case, else the given
// spelling. Answers 0, or ERROR_PATH_NOT_FOUND for an unmapped drive, ERROR_BAD_NETPATH for a
// network name, ERROR_INVALID_NAME for a component with a character that Windows names cannot
// hold, or the error of MakeFullPath.
DWORD ResolveToHost(std::string_view name, HostPath& result);

}  // namespace win::paths
