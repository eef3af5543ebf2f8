// SDL's keys and text as the layer's: virtual keys, and Windows-1252 bytes.
//
// Letters and digits go by SDL's key code (what the layout prints on the key, so a French 'A'
// key is VK 'A'); every other key by its scan code (its place on the keyboard), so punctuation
// keys give the OEM codes of a US keyboard whatever the layout. Both Shift, both Ctrl and both
// Alt keys give VK_SHIFT, VK_CONTROL and VK_MENU; AltGr (SDL's "mode" key) is Ctrl and Alt
// together, as Windows reports it.
#pragma once

#include <SDL.h>

#include <map>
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

// What SDL's key and text events become, in the order SDL delivers them: a key press comes first,
// then, when the key typed something printable, its text. The text is what the keyboard's layout
// made of the press, so it rides on the press's last key-down, and TranslateMessage types it
// instead of the layer's US key table; keys that SDL gives no text for (Return, Backspace,
// Ctrl+letter ...) keep the table. Text that no press went before (compose, input methods) is text
// on its own. A press waits for the event after it: Flush ends the wait (before any other event
// and when SDL's queue is empty).
struct KeyAction {
  enum Kind { kKeyDown, kKeyUp, kText };
  Kind kind;
  unsigned char vk = 0;  // kKeyDown, kKeyUp
  std::string text;      // kKeyDown: what it typed, empty for the table; kText: the bytes

  bool operator==(const KeyAction&) const = default;
};

class KeyTranslator {
 public:
  void KeyDown(SDL_Keycode key, SDL_Scancode scan);
  void KeyUp(SDL_Keycode key, SDL_Scancode scan);
  void Text(const char* utf8);
  void Flush();
  // The actions made so far, in order; the translator forgets them.
  std::vector<KeyAction> Take();

 private:
  std::map<SDL_Scancode, std::vector<unsigned char>> pressed_;
  std::vector<unsigned char> waiting_;  // the key-downs of a press that waits for its text
  std::vector<KeyAction> actions_;
};

}  // namespace platform::display::sdl
