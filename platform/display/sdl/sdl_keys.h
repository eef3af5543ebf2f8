// SDL's keys and text as the layer's: virtual keys, and Windows-1252 bytes.
//
// Letters and digits go by SDL's key code (what the layout prints on the key, so a French 'A'
// key is VK 'A'); every other key by its scan code (its place on the keyboard), so punctuation
// keys give the OEM codes of a US keyboard whatever the layout. Both Shift, both Ctrl and both
// Alt keys give VK_SHIFT, VK_CONTROL and VK_MENU; AltGr (SDL's "mode" key) is Ctrl and Alt
// together, as Windows reports it.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace platform::display::sdl {

// The virtual keys a key press stands for, in the order pressed (released in reverse); empty for
// keys the layer does not know.
std::vector<unsigned char> VirtualKeysOf(SDL_Keycode key, SDL_Scancode scan);

// UTF-8 text as Windows-1252 bytes: one byte per character, '?' for a character outside the code
// page or a broken sequence.
std::string Utf8ToWindows1252(const char* text);
// Windows-1252 bytes as UTF-8 (window titles).
std::string Windows1252ToUtf8(const std::string& bytes);

// The character that the layer's own key table makes of a virtual key on a key press (a US
// layout, as TranslateMessage types), 0 for none.
char TableCharacterOf(unsigned char vk, bool shift, bool control);

}  // namespace platform::display::sdl
