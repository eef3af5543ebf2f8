/*
 * Forwards setting, removing and getting a window property straight to the platform calls, with no
 * state or checks of its own.
 */
#include "player/window_props.h"

#include "platform/window/window_properties.h"

win::BOOL SetWindowProp(win::HWND window, const char* nameOrAtom, void* object) {
  return win::SetProp(window, nameOrAtom, object);
}

void* RemoveWindowProp(win::HWND window, const char* nameOrAtom) { return win::RemoveProp(window, nameOrAtom); }

void* GetWindowProp(win::HWND window, const char* nameOrAtom) { return win::GetProp(window, nameOrAtom); }
