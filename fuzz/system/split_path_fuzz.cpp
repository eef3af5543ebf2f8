// Any text splits into drive, folder, name and extension and builds again; a path whose parts
// fit their buffers builds back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/split_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  path = path.substr(0, path.find('\0'));
  char drive[win::_MAX_DRIVE], dir[win::_MAX_DIR], name[win::_MAX_FNAME], ext[win::_MAX_EXT];
  win::_splitpath(path.c_str(), drive, dir, name, ext);
  char made[win::_MAX_PATH];
  win::_makepath(made, drive, dir, name, ext);
  if (std::strlen(made) > static_cast<std::size_t>(win::_MAX_PATH - 1)) std::abort();
  const bool fits = std::strlen(dir) < static_cast<std::size_t>(win::_MAX_DIR - 1) &&
                    std::strlen(name) < static_cast<std::size_t>(win::_MAX_FNAME - 1) &&
                    std::strlen(ext) < static_cast<std::size_t>(win::_MAX_EXT - 1) && path.size() < 259;
  // A drive of ':' alone is written back as its letter and ':', which is the same text.
  if (fits && made != path) std::abort();
  win::_makepath(made, nullptr, nullptr, nullptr, nullptr);
  if (made[0] != '\0') std::abort();
  return 0;
}
