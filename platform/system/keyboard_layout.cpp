#include "platform/system/keyboard_layout.h"

namespace {

constexpr std::int16_t kShift = 0x100;
constexpr std::int16_t kControl = 0x200;

struct LayoutKey {
  std::uint8_t key;
  char plain;
  char shifted;
};

// Every key that types a character besides the letters and the number pad digits, the main keys
// first so that a character found twice maps back to the main key.
constexpr LayoutKey kKeys[] = {
    {'0', '0', ')'},  {'1', '1', '!'},   {'2', '2', '@'},  {'3', '3', '#'},  {'4', '4', '$'},  {'5', '5', '%'},
    {'6', '6', '^'},  {'7', '7', '&'},   {'8', '8', '*'},  {'9', '9', '('},  {0x20, ' ', ' '}, {0x0D, '\r', '\r'},
    {0x08, '\b', '\b'}, {0x09, '\t', '\t'}, {0x1B, 0x1B, 0x1B}, {0xBA, ';', ':'}, {0xBB, '=', '+'},
    {0xBC, ',', '<'}, {0xBD, '-', '_'},  {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
    {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
};

constexpr std::uint8_t kNumPad0 = 0x60, kNumPad9 = 0x69;

}  // namespace

namespace platform {

char CharacterOfKey(std::uint8_t key, bool shift, bool control) {
  if (key >= 'A' && key <= 'Z') {
    if (control) return static_cast<char>(key - 'A' + 1);
    return static_cast<char>(shift ? key : key - 'A' + 'a');
  }
  if (control) return 0;
  if (key >= kNumPad0 && key <= kNumPad9) return static_cast<char>('0' + key - kNumPad0);
  for (const LayoutKey& k : kKeys) {
    if (k.key == key) return shift ? k.shifted : k.plain;
  }
  return 0;
}

}  // namespace platform

namespace win {

std::int16_t VkKeyScan(char character) {
  const auto c = static_cast<unsigned char>(character);
  if (c >= 'a' && c <= 'z') return static_cast<std::int16_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<std::int16_t>(kShift | c);
  for (const LayoutKey& k : kKeys) {
    if (k.plain == character) return k.key;
  }
  for (const LayoutKey& k : kKeys) {
    if (k.shifted == character) return static_cast<std::int16_t>(kShift | k.key);
  }
  // Ctrl+Return types the line feed, Ctrl with a letter the control characters 1 to 26.
  if (c == '\n') return static_cast<std::int16_t>(kControl | 0x0D);
  if (c >= 1 && c <= 26) return static_cast<std::int16_t>(kControl | ('A' + c - 1));
  return -1;
}

unsigned MapVirtualKeyA(unsigned code, unsigned map_type) {
  if (map_type != MAPVK_VK_TO_CHAR || code > 0xFF) return 0;
  const auto key = static_cast<std::uint8_t>(code);
  if (key >= 'A' && key <= 'Z') return key;
  return static_cast<unsigned char>(platform::CharacterOfKey(key, false, false));
}

}  // namespace win
