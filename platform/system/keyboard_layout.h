// The US keyboard layout: which key, with which shift state, types a character.
#pragma once

#include <cstdint>

namespace win {

// Low byte the virtual key, high byte the shift state (1 Shift, 2 Ctrl, 4 Alt); -1 when no key of
// the layout types the character.
std::int16_t VkKeyScan(char character);

}  // namespace win
