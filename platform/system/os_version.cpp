/*
 * Packs fixed version numbers into one value, 0x0A280105 (2600 is 0x0A28).
 */
#include "platform/system/os_version.h"

namespace win {

DWORD GetVersion() {
  constexpr DWORD kMajor = 5;
  constexpr DWORD kMinor = 1;
  constexpr DWORD kBuild = 2600;
  return (kBuild << 16) | (kMinor << 8) | kMajor;
}

}  // namespace win
