// Window properties: named data on a window. A name is a string (matched ignoring case through the
// global atom table; the property holds a reference to the name's atom while it exists) or an
// atom given with MAKEINTATOM. Properties go with their window.
#pragma once

#include "platform/window/window_types.h"

namespace win {

BOOL SetProp(HWND window, const CHAR* name, HANDLE data);
// Null when the window has no such property.
HANDLE GetProp(HWND window, const CHAR* name);
// Removes the property and answers its data, or null.
HANDLE RemoveProp(HWND window, const CHAR* name);

}  // namespace win
