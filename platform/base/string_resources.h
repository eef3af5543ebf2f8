// The string resources that the player carries, read the way LoadString reads a module's string table.
#pragma once

#include "platform/base/win_types.h"

namespace win {

// Copies string resource id into buffer, at most size - 1 characters and a terminating NUL.
// Answers the number of characters copied; 0 for an unknown id (the buffer then holds an empty
// text) or when there is no room at all. The module handle is accepted for the callers' sake:
// every module of the player shares one string table.
int LoadString(HANDLE module, UINT id, CHAR* buffer, int size);

// The whole text of string resource id, or null when there is none.
const CHAR* FindStringResource(UINT id);

}  // namespace win
