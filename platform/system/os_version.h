// The version of Windows the player reports: NT 5.1, build 2600, for every caller, so that the
// code written for the NT family takes its branches.
#pragma once

#include "platform/base/win_types.h"

namespace win {

// Low byte the major version, next byte the minor version, high word the build number (bit 31
// clear: the NT family).
DWORD GetVersion();

}  // namespace win
