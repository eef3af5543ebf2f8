// The US keyboard layout: which character a key types, and which key, with which shift state,
// types a character. TranslateMessage, VkKeyScan and MapVirtualKeyA read the same table.
#pragma once

#include <cstdint>

namespace win {

// The translation MapVirtualKeyA makes from a virtual key to the character it types unshifted.
inline constexpr unsigned MAPVK_VK_TO_CHAR = 2;

// Low byte the virtual key, high byte the shift state (1 Shift, 2 Ctrl, 4 Alt); -1 when no key of
// the layout types the character.
std::int16_t VkKeyScan(char character);

// With MAPVK_VK_TO_CHAR: the character the key types without Shift, letters in upper case; 0 for a
// key that types none. Other translations are not kept by this layout and answer 0.
unsigned MapVirtualKeyA(unsigned code, unsigned map_type);

}  // namespace win

namespace platform {

// The character the key types with the given shift state; 0 when it types none.
char CharacterOfKey(std::uint8_t virtual_key, bool shift, bool control);

}  // namespace platform
