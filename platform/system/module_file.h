// The file of the running program, as GetModuleFileName names it: the executable's path in its
// Windows form.
#pragma once

#include "platform/base/win_types.h"

namespace win {

// The executable's Windows path (module null) cut to size - 1 characters and NUL-terminated;
// its length, or 0 when it cannot be had (the last error is then set).
DWORD GetModuleFileNameA(void* module, char* buffer, DWORD size);

}  // namespace win
