/*
 * Turns Windows file names into host paths, and host stat records into Windows attributes and
 * times. Name lookups go through the drive map's resolver, whose error codes are passed on
 * unchanged. ResolveExisting is ResolveForCreate with one more demand, that the entry is there.
 * Nothing is kept between calls except the effective user id, read once.
 */
#include "platform/system/host_files.h"

#include <unistd.h>

#include "platform/base/error_text.h"
#include "platform/system/file_api.h"
#include "platform/system/path_map.h"

namespace platform::files {

win::DWORD ResolveExisting(const char* name, std::string& host) {
  bool exists = false;
  if (win::DWORD error = ResolveForCreate(name, host, exists); error != 0) return error;
  // The path is already stored in host when this answers ERROR_FILE_NOT_FOUND.
  return exists ? 0 : win::ERROR_FILE_NOT_FOUND;
}

win::DWORD ResolveForCreate(const char* name, std::string& host, bool& exists) {
  if (name == nullptr) return win::ERROR_INVALID_PARAMETER;
  win::paths::HostPath where;
  if (win::DWORD error = win::paths::ResolveToHost(name, where); error != 0) return error;
  // Tested before the outputs are set, so host and exists stay untouched on an error.
  if (!where.parent_exists) return win::ERROR_PATH_NOT_FOUND;
  host = std::move(where.path);
  exists = where.exists;
  return 0;
}

std::string LastComponent(const char* name) {
  std::string full;
  if (name == nullptr || win::paths::MakeFullPath(name, full) != 0) return {};
  while (!full.empty() && full.back() == '\\') full.pop_back();
  const std::size_t slash = full.rfind('\\');
  if (slash == std::string::npos) return {};
  return full.substr(slash + 1);
}

win::DWORD AttributesOf(const std::string& host_path, const std::string& name, const struct stat& link_info,
                        const struct stat& info) {
  win::DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= win::FILE_ATTRIBUTE_DIRECTORY;
  if (S_ISLNK(link_info.st_mode)) attributes |= win::FILE_ATTRIBUTE_REPARSE_POINT;
  // Read-only is the write bit of the owner, and also whatever keeps this user from writing.
  // (The owner's write bit settles it for the owner; only others need to ask the system.)
  static const uid_t user = geteuid();
  if ((info.st_mode & S_IWUSR) == 0 || (info.st_uid != user && access(host_path.c_str(), W_OK) != 0)) {
    attributes |= win::FILE_ATTRIBUTE_READONLY;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= win::FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

std::uint64_t FileTimeOf(const struct timespec& time) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
  const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + kSecondsFrom1601To1970;
  // Times before 1601 become 0 instead of wrapping to a huge unsigned count; 1970 itself gives
  // 116444736000000000.
  if (seconds < 0) return 0;
  return static_cast<std::uint64_t>(seconds) * 10000000u + static_cast<std::uint64_t>(time.tv_nsec) / 100u;
}

std::string HostFolderOf(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host_path.substr(0, slash);
}

}  // namespace platform::files
