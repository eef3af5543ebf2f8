// The characters of the player's 8-bit text: each byte is a Windows-1252 character.
#pragma once

#include <cstdint>

namespace platform::fonts {

// The Unicode character of a byte; 0 for the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::uint32_t CharacterOfByte(std::uint8_t byte);

}  // namespace platform::fonts
