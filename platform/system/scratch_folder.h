// A private folder for scratch files, made fresh under the host's temporary folder (mode 0700)
// and removed with everything in it when the object goes. Tests and tools that need real files
// take their Windows paths from it.
#pragma once

#include <string>
#include <string_view>

namespace win::paths {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // False when the folder could not be made (or no drive maps it).
  bool IsReady() const { return !m_windows_path.empty(); }

  // The folder's Windows path without a trailing separator ("C:\tmp\marquee-a1B2c3").
  const std::string& Path() const { return m_windows_path; }

  // The Windows path of a name inside the folder.
  std::string PathOf(std::string_view name) const;

 private:
  std::string m_host_path;
  std::string m_windows_path;
};

}  // namespace win::paths
