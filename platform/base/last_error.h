// The calling thread's last error code, as the Windows interfaces report failures.
#pragma once

#include "platform/base/win_types.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD code);

}  // namespace win
