/*
 * Finds the running program's own file by reading the /proc/self/exe link and turns it into a
 * Windows path through the drive map.
 */
#include "platform/system/module_file.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/error_text.h"
#include "platform/base/last_error.h"
#include "platform/system/path_map.h"

namespace win {

DWORD GetModuleFileNameA(void* module, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  char host[4096];
  // Any module other than null takes the failure path below.
  const ssize_t length = module == nullptr ? readlink("/proc/self/exe", host, sizeof host - 1) : -1;
  if (length <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // readlink writes no terminator; the byte held back above leaves room for it.
  host[length] = '\0';
  const std::optional<std::string> windows = paths::HostToWindows(host);
  if (!windows) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  const std::size_t copied = windows->size() < size - 1 ? windows->size() : size - 1;
  std::memcpy(buffer, windows->data(), copied);
  buffer[copied] = '\0';
  return static_cast<DWORD>(copied);
}

}  // namespace win
