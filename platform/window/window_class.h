// Window classes: registered once per process by name (matched ignoring case). Class cursors,
// brushes and icons are kept as the opaque values given; the GDI layer gives them meaning.
#pragma once

#include "platform/window/window_types.h"

namespace win {

// Answers the class atom, or 0: ERROR_CLASS_ALREADY_EXISTS for a taken name,
// ERROR_INVALID_PARAMETER without a name or a procedure.
ATOM RegisterClass(const WNDCLASS* window_class);
// As RegisterClass; cbSize must be sizeof(WNDCLASSEX).
ATOM RegisterClassEx(const WNDCLASSEX* window_class);

}  // namespace win
