// Shell services: opening a URL with the user's opener, and WinExec. Neither ever hands text to a
// shell.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

namespace win {

struct HWND__;

// With the verb "open": starts the program that the setting MARQUEE_URL_OPENER names (default
// xdg-open) with file as its one argument, without waiting for it; answers a value above 32 when
// it could be started, else 2 (the opener is missing) or 31 (no association: another verb, no
// file). parameters and directory must be null; the show value (SW_ of the window layer) is not
// used.
std::intptr_t ShellExecute(HWND__* window, const char* verb, const char* file, const char* parameters,
                           const char* directory, int show);

// Splits the command by the Windows C run-time rules and starts it as CreateProcess would,
// without waiting; 33 on success, else 2 (not found) or 11 (cannot be started).
UINT WinExec(const char* command, UINT show);

}  // namespace win
