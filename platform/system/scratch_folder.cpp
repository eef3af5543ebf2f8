/*
 * Makes a uniquely named folder on the host, keeps its host path for removal and hands out its
 * Windows path.
 */
#include "platform/system/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/system/path_map.h"

namespace win::paths {

ScratchFolder::ScratchFolder() {
  std::error_code error;
  std::string base = std::filesystem::temp_directory_path(error).string();
  if (error || base.empty()) base = "/tmp";
  std::string pattern = base + "/marquee-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return;  // made with mode 0700
  m_host_path = name.data();
  // Without a mapping the Windows path stays empty, yet the destructor still removes the folder.
  if (std::optional<std::string> windows = HostToWindows(m_host_path)) m_windows_path = std::move(*windows);
}

ScratchFolder::~ScratchFolder() {
  if (m_host_path.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(m_host_path, error);
}

std::string ScratchFolder::PathOf(std::string_view name) const {
  std::string path = m_windows_path;
  path += '\\';
  path += name;
  return path;
}

}  // namespace win::paths
