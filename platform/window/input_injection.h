// Input as the user makes it, addressed to a window at client coordinates: the headless test
// driver and a display back-end feed it in here. Each event goes to the input queue of the
// window's thread, in the order made. Keys and buttons are tracked, so mouse messages carry the
// MK_ bits, key messages the repeat count 1 and the previous-state and transition bits (Alt held
// makes them WM_SYSKEYDOWN and WM_SYSKEYUP; the scan code and extended bit from the key table), and a second press of a button within 500 ms and 4
// pixels on a CS_DBLCLKS window becomes a double click. The cursor follows the mouse. A mouse move
// queued right after another of the same window replaces it.
#pragma once

#include <string>

#include "platform/window/window_types.h"

namespace platform {

enum class MouseButton { kLeft, kRight, kMiddle };

// Each answers false when the window does not exist.
bool InjectMouseMove(win::HWND window, int x, int y);
bool InjectMouseButton(win::HWND window, MouseButton button, bool down, int x, int y);
bool InjectMouseWheel(win::HWND window, int delta, int x, int y);
// system_key makes it WM_SYSKEYDOWN or WM_SYSKEYUP without Alt (keys for a window without focus).
bool InjectKey(win::HWND window, win::BYTE virtual_key, bool down, bool system_key = false);
// A key press that types the given Windows-1252 text (what the keyboard's own layout made of it):
// TranslateMessage of this key-down posts one WM_CHAR per byte of the text instead of the character
// of the layer's US key table (WM_SYSCHAR for a system key-down without Ctrl: Alt alone, not AltGr).
bool InjectKeyWithText(win::HWND window, win::BYTE virtual_key, const std::string& text, bool system_key = false);

// Non-client mouse messages (WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN ...) with the hit code and the desktop
// point x, y.
bool InjectNcMouseMove(win::HWND window, win::LRESULT hit, int x, int y);
bool InjectNcMouseButton(win::HWND window, MouseButton button, bool down, win::LRESULT hit, int x, int y);

// A button pressed or let go where no window takes it: only its state changes.
void NoteMouseButton(MouseButton button, bool down);

// Whether the key (or mouse button) is held down as the injected input left it.
bool IsKeyDown(win::BYTE virtual_key);

namespace wm {
// Forgets the tracked keys, buttons and clicks. Kernel lock held.
void ResetInputStateLocked();
// The text injected with this key-down message, taken (each key-down types once); false for a
// key-down that came without text. Kernel lock held.
bool TakeKeyTextLocked(const win::MSG& key_down, std::string* text);
}  // namespace wm

}  // namespace platform
