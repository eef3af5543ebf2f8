// Thin wrappers over the platform's window properties, by name or by atom (MAKEINTATOM): how
// host windows keep their thread record, and script windows their script object.
#pragma once

#include "platform/window/window_types.h"

win::BOOL SetWindowProp(win::HWND window, const char* nameOrAtom, void* object);
// The removed pointer, or null.
void* RemoveWindowProp(win::HWND window, const char* nameOrAtom);
// The pointer, or null.
void* GetWindowProp(win::HWND window, const char* nameOrAtom);
